#pragma once
// A CVelorin over the real stage (no window, text layers in the test face "tfix" of a temporary
// folder); the text and font tags keep the page records.
#include <string>
#include <vector>

#include "../script/core_fixture.h"
#include "display/stage.h"
#include "engine/registry_tweens.h"
#include "save/scene_fields.h"
#include "script/values/velorin_variables.h"
#include "support/temp_dir.h"
#include "support/test_face.h"
#include "text/tags/font_tags.h"
#include "text/tags/message_layer_tags.h"
#include "text/tags/text_records.h"
#include "text/tags/text_tags.h"
#include "text/text_layer.h"
#include "text/text_property.h"

namespace velorin::testing {

class TextTagsTest : public CoreTest {
protected:
    // Boots a core whose main script starts with a text area of `width` x `height` in the test face
    // and then holds `script`, and runs it until it waits.
    void run(const std::string& script, int width = 240, int height = 48) {
        static const std::string face24 = utf8TestFace(24, "漢字");
        static const std::string face8 = utf8TestFace(8, "");
        dir.write("tfix_24.rft", face24);
        dir.write("tfix_8.rft", face8);
        // A face of the game: the scratch folder is the current one, as the game folder is in a run.
        const std::string face = "tfix";
        *files = {{"main.iet", "[fontdefault face=" + face + " rubyface=" + face + " rubysize=8 width=" +
                                   std::to_string(width) + " height=" + std::to_string(height) +
                                   "]\n[fontinit]\n" + script + "\n[stop]\n"}};
        CCoreServices services = realStageServices([] { return std::make_shared<CRegistryTweens>(); });
        core = std::make_unique<CVelorin>(nullptr, services);
        ASSERT_FALSE(core->start());
        more();
    }
    // Runs frames until the script waits again.
    void more() {
        for (int i = 0; i < 5; ++i) frame();
    }
    void click() {
        input->decided = {0x0D};  // the Enter key: the click role
        frame();
        input->decided.clear();
        more();
    }

    // The text records with the font tags' recorded stacks beside them.
    struct Records : CTextRecords {
        CFontTags::CStackRecords fontStackRecords;
    };
    Records records() {
        Records all;
        static_cast<CTextRecords&>(all) = text().getRecords();
        all.fontStackRecords = fonts().getStackRecords();
        return all;
    }
    // A page's record as text: each tag's name and its "data" or "text", separated by " ".
    std::string pageRecord(const std::string& layer = "") {
        std::string text;
        Records all = records();
        for (const CScriptBlock& tag : all.textRecords[layer]) {
            if (!text.empty()) text += " ";
            text += tag.getName();
            for (const char* key : {"data", "text"})
                if (tag.hasAttribute(key)) text += "(" + tag.getAttribute(key) + ")";
        }
        return text;
    }
    std::string queue() {
        std::string text;
        for (const CScriptBlock& tag : core->getCaret().queuedTags) {
            if (!text.empty()) text += " ";
            text += tag.getName();
            for (const char* key : {"data", "text"})
                if (tag.hasAttribute(key)) text += "(" + tag.getAttribute(key) + ")";
        }
        return text;
    }
    // The base text of the current page, line by line ("/" between lines).
    std::string page() {
        auto* layer = dynamic_cast<CTextLayer*>(stage().getCurrentMessageLayer());
        if (!layer) return "no layer";
        std::string text;
        for (size_t l = 0; l < layer->getLines().size(); ++l) {
            if (l) text += "/";
            for (const auto& block : layer->getLines()[l]->getBlocks())
                text += std::to_string(block->getBaseChars().size());
        }
        return text;
    }
    IStage& stage() { return core->getStage(); }
    CTextLayer& layer() { return *dynamic_cast<CTextLayer*>(stage().getCurrentMessageLayer()); }
    CFontTags& fonts() { return *core->findModule<CFontTags>(); }
    // A layer's stack of styles; empty for a layer never selected.
    CFontTags::CFontStack fontStack(const std::string& layer) {
        const CFontTags::CFontStack* stack = fonts().findStack(layer);
        return stack ? *stack : CFontTags::CFontStack();
    }
    CMessageLayerTags& layers() { return *core->findModule<CMessageLayerTags>(); }
    // The message layers' part of a scene save as it stands.
    struct LayerScene {
        std::deque<std::string> messageLayerStack;
    };
    std::unique_ptr<LayerScene> layerScene() {
        CSceneFields fields;
        layers().transferScene(fields);
        auto state = std::make_unique<LayerScene>();
        state->messageLayerStack = *fields.find<std::deque<std::string>>("messageLayerStack");
        return state;
    }
    CTextTags& text() { return *core->findModule<CTextTags>(); }
    int32_t overflowed() { return core->getVariables().getInt("s.overflowed"); }
    bool logged(const std::string& part) {
        for (const std::string& line : console)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }

    CurrentTempDir dir;
};

}  // namespace velorin::testing
