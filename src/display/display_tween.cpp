/*
 * Reads and writes one of six display properties of an IDisplayObject chosen by enum, and builds
 * integer tweens that drive one such property. The tween's setter holds the object only weakly and
 * writes through setDisplayProperty, so the tween never keeps the object alive. The same object is
 * also handed to the tween as its target.
 */
#include "display/display_tween.h"

namespace velorin {

// A value outside the six enumerators falls out of the switch and reads as 0.
int getDisplayProperty(const IDisplayObject& object, EDisplayProperty property) {
    switch (property) {
        case EDisplayProperty::X:
            return object.getX();
        case EDisplayProperty::Y:
            return object.getY();
        case EDisplayProperty::Alpha:
            return object.getAlpha();
        case EDisplayProperty::XScale:
            return object.getXScale();
        case EDisplayProperty::YScale:
            return object.getYScale();
        case EDisplayProperty::Rotate:
            return object.getRotate();
    }
    return 0;
}

// A value outside the six enumerators changes nothing.
void setDisplayProperty(IDisplayObject& object, EDisplayProperty property, int value) {
    switch (property) {
        case EDisplayProperty::X:
            object.setX(value);
            break;
        case EDisplayProperty::Y:
            object.setY(value);
            break;
        case EDisplayProperty::Alpha:
            object.setAlpha(value);
            break;
        case EDisplayProperty::XScale:
            object.setXScale(value);
            break;
        case EDisplayProperty::YScale:
            object.setYScale(value);
            break;
        case EDisplayProperty::Rotate:
            object.setRotate(value);
            break;
    }
}

std::unique_ptr<TTween<int>> createPropertyTween(const std::shared_ptr<IDisplayObject>& target,
                                                 EDisplayProperty property, int from, int to, int duration,
                                                 int delay) {
    if (!target) return nullptr;
    std::weak_ptr<IDisplayObject> weak = target;
    // Locks the weak pointer on every step; once the object is destroyed the write is skipped.
    auto setter = [weak, property](int value) {
        if (auto object = weak.lock()) setDisplayProperty(*object, property, value);
    };
    auto tween = std::make_unique<TTween<int>>(std::move(setter), from, to, duration, delay);
    tween->setTarget(target);
    return tween;
}

}  // namespace velorin
