#pragma once
// The engine's geometry vocabulary in one include.
#include "foundation/blit_region.h"
#include "foundation/matrix2d.h"
#include "foundation/point.h"
#include "foundation/rect.h"
