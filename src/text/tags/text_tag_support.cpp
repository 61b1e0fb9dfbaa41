/*
 * Helpers the text tag modules share. Each reaches its module or state through the context and
 * falls back to null, an empty name or doing nothing when that part is absent.
 */
#include "text/tags/text_tag_support.h"

#include <cstdarg>

#include "display/stage_port.h"
#include "foundation/text.h"
#include "platform/system/charset.h"
#include "text/message_state.h"
#include "text/tags/message_text_layer.h"
#include "text/tags/text_records.h"
#include "text/tags/text_tags.h"

namespace velorin {

const std::string& currentMessageLayerName(ITagContext& context) {
    // A static empty string keeps the returned reference valid when no message state is found.
    static const std::string none;
    const CMessageState* state = findMessageState(context);
    return state ? state->currentMessageLayer : none;
}

CTextLayer* currentTextLayer(ITagContext& context) {
    return asTextLayer(context.getStage().getCurrentMessageLayer());
}

CTextRecords* textRecords(ITagContext& context) {
    CTextTags* text = context.findModule<CTextTags>();
    return text ? &text->getRecords() : nullptr;
}

void recordTextTag(ITagContext& context, const CScriptBlock& tag) {
    if (CTextTags* text = context.findModule<CTextTags>()) text->recordPageTag(tag);
}

void logGameText(ITagContext& context, int level, const char* utf8Format, ...) {
    // The format is converted to the game's character set before the arguments are formatted into
    // it.
    const std::string format = platform::utf8ToGame(utf8Format);
    va_list arguments;
    va_start(arguments, utf8Format);
    context.logV(level, format.c_str(), arguments);
    va_end(arguments);
}

std::vector<std::string> splitCharacters(const std::string& value, int charset) {
    std::vector<std::string> characters;
    size_t at = 0;
    while (at < value.size()) {
        int trail = 0;
        const size_t length =
            isLeadByte(static_cast<unsigned char>(value[at]), &trail, charset) ? 1 + trail : 1;
        // For example, with the bytes "a", "b" and then a lead byte that needs one trail byte, the
        // loop yields "a" and "b" and stops at the cut character.
        if (at + length > value.size()) break;
        characters.push_back(value.substr(at, length));
        at += length;
    }
    return characters;
}

}  // namespace velorin
