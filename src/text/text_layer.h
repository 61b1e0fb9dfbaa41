#pragma once
// The message layer. Its style block (CTextLayer::CProperty, text_property.h) lands ahead of the
// layer itself, which grows here with its layout.
namespace velorin {

class CTextLayer {
public:
    class CProperty;
};

}  // namespace velorin
