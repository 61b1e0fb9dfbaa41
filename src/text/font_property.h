#pragma once
// A text style made persistent: the element of the message layers' font stacks, of the engine's
// default style, of the backlog's page-start stacks and of the scene snapshot.
#include <map>
#include <string>

#include "foundation/serializer.h"
#include "text/text_property.h"

namespace velorin {

class CFontProperty : public CTextLayer::CProperty, public ITransferable {
public:
    using Attributes = std::map<std::string, std::string>;

    CFontProperty() = default;
    CFontProperty(const CFontProperty&) = default;
    CFontProperty& operator=(const CFontProperty&) = default;
    ~CFontProperty() override = default;

    // Each field under its own tag; a tag missing from a stream leaves its field.
    void transfer(CFieldTransfer& fields) override;

    // "font" and ",key,value" for every field, as the variable queries report a style.
    std::string toString() const;

    // Sets each field whose key the map holds (keys match exactly); others stay. Malformed values
    // never fail: numbers are read as far as they are numeric, unknown names are dropped.
    void setFromAttributes(const Attributes& attributes);
};

}  // namespace velorin
