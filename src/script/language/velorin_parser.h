#pragma once
// CVelorinParser: turns a script text into script blocks, the label table and a list of messages.
//
// It sets the engine's character classes on the scanner ('@' click marks, '[' ']' tags, "//" and ";"
// line comments, "/*" "*/" block comments, '*' labels, line tags on) and builds blocks from the
// callbacks: message text becomes "print" blocks, "@" click waits, lines "*name" labels, line tags are
// named through "tag.ini", "[lua]" cuts its code out raw, and the control tags if/elseif/else//if and
// loop//loop are compiled into "\vgoto" jumps whose targets are block indices in "\vindex".
// One parser serves one file: directives and open control tags do not outlive it.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ini.h"
#include "script/language/script_block.h"
#include "script/language/script_block_list.h"
#include "script/language/script_parser.h"

namespace velorin {

class CVelorinParser : public CScriptParser {
public:
    using Labels = std::map<std::string, int32_t>;
    // A line read as a line tag: the name it gave, the line it stands on, and whether it made no
    // block because "tag.ini" names none of its values. Kept so that a slip can be pointed out to
    // the author.
    struct LineTag {
        std::string name;
        int32_t line = 0;
        bool dropped = false;
    };
    // By the line its block carries (the line after the tag's own once its line break is read).
    using LineTags = std::map<int32_t, LineTag>;

    // Reads "tag.ini" through the pack file class (disk first, then the packs).
    CVelorinParser();
    // Uses the given line-tag settings instead of reading "tag.ini"; null means none.
    explicit CVelorinParser(std::shared_ptr<const CIni> tagSettings);
    ~CVelorinParser() override;

    // As setText, but the blocks keep a share of `text` instead of a copy of it.
    void setText(std::shared_ptr<const std::string> text, int charset);
    void setText(std::string_view text, int charset) override;

    // Parses the whole text. Control tags still open at its end are reported and their blocks made
    // to jump to the end of the file.
    void parse() override;

    // Parses `text` at the current place as if it started a line (commands that "&autoinsert" and
    // "&scpsupport" insert). Does nothing while an inserted text is being parsed.
    void parseInline(const std::string& text);

    // The blocks; they keep a copy of the text, so they may outlive it.
    CScriptBlockList& getBlocks() { return blocks_; }
    const CScriptBlockList& getBlocks() const { return blocks_; }
    const Labels& getLabels() const { return labels_; }
    Labels& getLabels() { return labels_; }
    // Each "(" line "): " message, in the game's character set.
    const std::vector<std::string>& getMessages() const { return messages_; }
    // Lesser notes, for the warning level, in the same form: a comment that swallows the rest of a
    // line of text.
    const std::vector<std::string>& getWarnings() const { return warnings_; }
    // The line tags read, by line (not the "*" labels).
    LineTags& getLineTags() { return readLineTags_; }

    // Appends "(" current line "): " message.
    void addError(const std::string& message);

    // Reads the line-tag settings file "tag.ini" (null when it does not open).
    static std::shared_ptr<const CIni> readTagSettings();

protected:
    void onClickMark(char mark) override;
    void onLine(char prefix, const std::string& name, const std::vector<std::string>& values) override;
    void onTag(char open, char close, std::string_view name, CTagAttributes& attributes) override;
    void onLineHead() override;
    void onText(std::string_view text) override;
    void onLineEnd(const std::string& lastChar) override;
    void onBlankLine() override;
    void onOpenTag(OpenTag how, std::string_view name, int line, int at) override;
    void onCommentInText(std::string_view marker, int line) override;
    void parseLine(char prefix) override;
    // The "&" directives.
    virtual void onDirective(const std::string& name, const CScriptBlock::Attributes& attributes);

private:
    // One open "if": the block that jumps when its condition fails (-1 once "else" came), the line of
    // the "if" for the report when it is never closed, and where its jumps that must reach its end
    // begin in jumps_ (they run to the next open "if"'s, or to the end: only the innermost adds).
    struct OpenIf {
        int32_t pending;
        int32_t line;
        size_t jumps;
    };
    // The jumps of the open "if"s of ifStack_, in its order.
    std::vector<int32_t> jumps_;

    void init();
    int32_t nextIndex() const { return static_cast<int32_t>(blocks_.size()); }
    void setTarget(int32_t block, int32_t target);
    void appendJump(int32_t target);
    // Appends a block carrying `attributes`; a control block also gets a "\vindex" for setTarget.
    void appendBlock(CAttributeStore::Text name, const CTagAttributes& attributes, bool control);
    void readLua(CTagAttributes& attributes);
    void closeOpenBlocks();
    void addErrorAt(int32_t line, const std::string& message);

    CScriptBlockList blocks_;
    // The text given to the shared setText, or null.
    std::shared_ptr<const std::string> source_;
    // Where the store holds the parser's own names and keys, stored once for every block.
    CAttributeStore::Text dataKey_{};
    CAttributeStore::Text indexKey_{};
    CAttributeStore::Text printName_{};
    CAttributeStore::Text clickName_{};
    CAttributeStore::Text gotoName_{};
    // The attributes of a jump block: none.
    const CTagAttributes noAttributes_;
    // Scratch: the attribute order of a block with more attributes than appendBlock keeps on the stack.
    std::vector<uint32_t> order_;
    Labels labels_;
    std::vector<std::string> messages_;
    std::vector<std::string> warnings_;
    LineTags readLineTags_;
    // The line the command being read began on.
    int32_t commandLine_ = 0;
    std::string blankLineCommand_;
    std::string lineHeadCommand_;
    std::string lineEndCommand_;
    std::map<std::string, std::string> lineEndTable_;
    std::shared_ptr<const CIni> tagSettings_;
    std::vector<OpenIf> ifStack_;
    std::vector<int32_t> loopStack_;
    bool inserting_ = false;
};

}  // namespace velorin
