/*
 * Builds a slider from a property map, placing the knob at the start value. Each frame it turns a
 * left-button drag that began on the track into a knob position and an integer value for the
 * on-slide function. Until setProperty succeeds, travel_ and range_ stay 0 and updates return at
 * once. The track and knob layers come from the renderer at construction and are drawn track
 * first, so the knob is on top.
 */
#include "display/ui_slider.h"

#include <cmath>

#include "display/layer_input.h"

namespace velorin {

namespace {

// The value under key when it is there with type T.
template <typename T>
const T* property(const CUISlider::PropertyMap& properties, const char* key) {
    // The pointer form of any_cast gives null when the stored type differs, so a value of another
    // type counts as missing.
    auto it = properties.find(key);
    return it == properties.end() ? nullptr : std::any_cast<T>(&it->second);
}

}  // namespace

CUISlider::CUISlider(std::shared_ptr<IGraphicsRenderer> renderer, std::shared_ptr<CImageLoaders> loaders)
    : renderer_(std::move(renderer)), loaders_(std::move(loaders)) {
    background_ = renderer_->createLayer();
    controller_ = renderer_->createLayer();
}

std::shared_ptr<IDisplayObject> CUISlider::clone(bool deep) const {
    auto copy = std::make_shared<CUISlider>(renderer_, loaders_);
    if (deep) {
        copy->copyFrom(*this);
        copy->vertical_ = vertical_;
        // A deep copy points at the same two layers, so moving one copy's knob moves the other's.
        copy->background_ = background_;
        copy->controller_ = controller_;
        copy->travel_ = travel_;
        copy->minimum_ = minimum_;
        copy->range_ = range_;
        copy->onSlide_ = onSlide_;
        copy->dragging_ = dragging_;
        copy->lastPosition_ = lastPosition_;
    }
    return copy;
}

bool CUISlider::loadPicture(CLayer& layer, const std::string& file) {
    std::shared_ptr<CSurface> surface = renderer_->createSurface();
    // A nonzero result from the loader counts as a failed load.
    if (!surface || loaders_->loadScriptFile(surface, file)) return false;
    layer.setSurface(surface);
    return true;
}

bool CUISlider::setProperty(const PropertyMap& properties) {
    if (!background_ || !controller_) return true;
    if (properties.count("width")) {
        vertical_ = false;
    } else if (properties.count("height")) {
        vertical_ = true;
    } else {
        return true;
    }
    const int* x = property<int>(properties, "x");
    const int* y = property<int>(properties, "y");
    const std::string* backgroundPath = property<std::string>(properties, "background_path");
    const std::string* controllerPath = property<std::string>(properties, "controller_path");
    const int* minimum = property<int>(properties, "var_min");
    const int* maximum = property<int>(properties, "var_max");
    const int* now = property<int>(properties, "var_now");
    const SlideFunction* onSlide = property<SlideFunction>(properties, "onslide");
    if (!x || !y || !backgroundPath || !controllerPath || !minimum || !maximum || !now || !onSlide)
        return true;

    minimum_ = *minimum;
    // Subtracting as unsigned wraps instead of overflowing; var_min 0 and var_max 100 give a range
    // of 100.
    range_ = int(unsigned(*maximum) - unsigned(*minimum));
    onSlide_ = *onSlide;
    // Every position and value divides by the range and the track's travel.
    if (range_ == 0) return true;

    if (!loadPicture(*background_, *backgroundPath)) return true;
    background_->setX(*x);
    background_->setY(*y);
    if (!loadPicture(*controller_, *controllerPath)) return true;

    // Travel is how far the knob's leading edge can move: a 240-wide track with a 40-wide knob
    // gives 200.
    travel_ = vertical_ ? background_->getHeight() - controller_->getHeight()
                        : background_->getWidth() - controller_->getWidth();
    if (travel_ == 0) return true;
    // With var_now 50, var_min 0, travel 200 and range 100, the knob sits 100 pixels in; the
    // 64-bit product cannot overflow for int inputs.
    const int offset = int((int64_t(*now) - minimum_) * travel_ / range_);
    controller_->setX(vertical_ ? *x : *x + offset);
    controller_->setY(vertical_ ? *y + offset : *y);
    return false;
}

void CUISlider::onUpdate(const CMatrix2D& world, float, int) {
    ILayerInput* input = ILayerInput::getInstance();
    if (!input || !background_ || !controller_ || travel_ == 0 || range_ == 0) return;
    if (!input->isDown(1)) {
        // Letting go ends the drag, and the next one needs a fresh press on the track.
        dragging_ = false;
        return;
    }
    const CPoint raw = input->getRawMousePoint();
    float px = 0.0f;
    float py = 0.0f;
    // The raw mouse point is taken at its pixel's centre and transformed by the matrix built from
    // world.
    CMatrix2D(world, true).transformPoint(float(raw.x) + 0.5f, float(raw.y) + 0.5f, px, py);
    // The knob's centre follows the pointer.
    if (vertical_) {
        // The knob size is halved in integers, so a 15-high knob shifts the pointer by 7.
        py -= float(controller_->getHeight() / 2);
    } else {
        px -= float(controller_->getWidth() / 2);
    }

    // A drag begins only on the frame the button goes down inside the track's edges, inclusive;
    // moving a held button onto the track later starts nothing.
    if (!dragging_) {
        // A button or a link under the track (a menu opened over it) has the press.
        if (input->isDownEdge(1) && !CLayer::isPressTaken() && float(background_->getX()) <= px &&
            px <= float(background_->getRight()) && float(background_->getY()) <= py &&
            py <= float(background_->getBottom())) {
            dragging_ = true;
        }
        return;
    }

    const float position = vertical_ ? py : px;
    // An unmoved pointer changes neither knob nor value, so on-slide is not called again.
    if (position == lastPosition_) return;
    lastPosition_ = position;
    const int start = vertical_ ? background_->getY() : background_->getX();
    int knob;
    // Inside the travel the knob takes the floored position; before it, it pins to the start, and
    // past it, to where its far edge meets the track's.
    if (float(start) <= position && position < float(start + travel_)) {
        knob = int(std::floor(position));
    } else if (position < float(start)) {
        knob = start;
    } else {
        knob = vertical_ ? background_->getBottom() - controller_->getHeight() + 1
                         : background_->getRight() - controller_->getWidth() + 1;
    }
    if (vertical_) {
        controller_->setY(knob);
    } else {
        controller_->setX(knob);
    }
    // With start 10, travel 200, range 100 and var_min 0, a knob at 110 reports 50.
    if (onSlide_) onSlide_(minimum_ + int(int64_t(knob - start) * range_ / travel_));
}

void CUISlider::onDraw(const CMatrix2D& world, float alpha, int) {
    if (background_) background_->draw(world, alpha);
    if (controller_) controller_->draw(world, alpha);
}

}  // namespace velorin
