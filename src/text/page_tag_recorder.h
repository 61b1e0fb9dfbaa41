#pragma once
// What tags of other folders need of the text tags' page records: a tag that belongs to the page of
// the current message layer (a voice spoken with its text) joins the tags that rebuild the page
// after a load. The module that keeps the text records implements it; a tag finds it among the tag
// modules (null when it is not installed).
namespace velorin {

class CScriptBlock;

class IPageTagRecorder {
public:
    virtual ~IPageTagRecorder() = default;

    // Appends the tag to the text records of the current message layer's page.
    virtual void recordPageTag(const CScriptBlock& tag) = 0;
};

}  // namespace velorin
