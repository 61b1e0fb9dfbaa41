#pragma once
// Makes CVelorin the engine core of every main window created from now on.
namespace velorin {

void installVelorinCore();

}  // namespace velorin
