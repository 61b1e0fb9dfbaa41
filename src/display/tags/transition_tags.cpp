/*
 * Runs the "trans" tag. Type 0 flips the stage at once and holds the script until a later frame.
 * Type 1 starts the core's fade. Type 2 loads a greyscale rule picture into the stage and tweens
 * the stage's rule level across it. Types 1 and 2 then put the script into a waiting status chosen
 * by "input"; any other type, or a rule picture that cannot serve, returns without waiting.
 */
#include "display/tags/transition_tags.h"

#include <algorithm>
#include <memory>
#include <string>

#include "display/stage.h"
#include "display/stage_port.h"
#include "foundation/timer.h"
#include "platform/system/charset.h"
#include "script/values/attribute_values.h"

namespace velorin {

namespace {

constexpr char kRuleUnreadable[] = "エクスターナルトランジション用のルール画像が読み込めません。";
constexpr char kRuleNotGrey[] =
    "エクスターナルトランジション用のルール画像のフォーマットがグレースケールではありません。";

// Far beyond any soft edge over 256 grey levels, and far from the ends of int, which the level's
// range (-vague to 255 + vague) must stay inside.
constexpr int kMaxVague = 0x10000;

}  // namespace

void CTransitionTags::registerTags(CTagTable& table) {
    table.add("trans", this, &CTransitionTags::tagTrans, kDataTag);
}

bool CTransitionTags::startRuleTransition(const CScriptBlock& tag, uint32_t time) {
    CStage& stage = *stage_;
    std::shared_ptr<CSurface> rule = stage.getRenderer()->createSurface();
    const char* complaint = nullptr;
    // A nonzero return from the loader counts as a failed read.
    if (stage.imageLoaders->loadScriptFile(rule, tag.getAttribute("rule"), ImageUse::LEVELS)) {
        complaint = kRuleUnreadable;
    } else if (rule->getPixelBits() != ISurface::PIXEL_BITS_8) {
        complaint = kRuleNotGrey;
    } else if (!stage.setRule(rule)) {
        complaint = kRuleUnreadable;
    }
    if (complaint) {
        context_.log(LOG_LEVEL_ERROR, "%s(%d): %s", context_.getCaret().file.c_str(), tag.getLine(),
                     platform::utf8ToGame(complaint).c_str());
        return false;
    }
    // For example, vague 64 tweens the level from -64 to 319, and the level already stands at -64
    // before the tween's first update.
    const int vague = std::clamp(attributeToInt(tag.getAttribute("vague")), -kMaxVague, kMaxVague);
    stage.transitionMode = CStage::TRANSITION_RULE;
    stage.ruleVague = vague;
    stage.ruleLevel = -vague;
    CStage* target = stage_;
    // The lambda holds the stage pointer rather than this module.
    context_.startTransition([target](int level) { target->ruleLevel = level; }, -vague, 255 + vague, time);
    return true;
}

void CTransitionTags::tagTrans(CScriptBlock& tag, bool) {
    // While a debug skip target is set, the tag does nothing, not even the flip.
    if (context_.getDebugSkipTarget() != 0) return;
    const std::string& type = tag.getAttribute("type");
    if (type == "0") {
        context_.getStage().flip();
        // The script goes on in a later frame, once the clock has passed this moment.
        context_.setStatus(STATUS_WAIT);
        context_.getCaret().waitDeadline = CTimer::getInstance()->getTime();
        return;
    }
    const auto time = uint32_t(attributeToInt(tag.getAttribute("time")));
    if (type == "1") {
        context_.startFadeTransition(time);
    } else if (type == "2") {
        if (!stage_ || !startRuleTransition(tag, time)) return;
    } else {
        return;
    }
    STATUS status = STATUS_TRANSITION;
    if (tag.hasAttribute("input")) {
        const std::string& input = tag.getAttribute("input");
        // With "input" 0, or "input" 2 when not skipping, the wait uses STATUS_WAIT instead of
        // STATUS_TRANSITION.
        if (input == "0" || (input == "2" && !context_.isSkipping())) status = STATUS_WAIT;
    }
    context_.waitForTransition(status);
}

}  // namespace velorin
