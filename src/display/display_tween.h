#pragma once
// Tweens of display-object properties. The tween holds its object weakly: once the object is gone
// the tween stops, whether or not its owner remembered to stop it.
#include <memory>

#include "display/display_object.h"
#include "display/tween.h"

namespace velorin {

// The properties a tween can drive, numbered as message-layer effects number them.
enum class EDisplayProperty : int { X = 0, Y, Alpha, XScale, YScale, Rotate };

int getDisplayProperty(const IDisplayObject& object, EDisplayProperty property);
void setDisplayProperty(IDisplayObject& object, EDisplayProperty property, int value);

// A linear tween of `property` of `target` from `from` to `to` (scales in 16.16); null without a
// target. Configure and register it as any TTween.
std::unique_ptr<TTween<int>> createPropertyTween(const std::shared_ptr<IDisplayObject>& target,
                                                 EDisplayProperty property, int from, int to, int duration,
                                                 int delay);

}  // namespace velorin
