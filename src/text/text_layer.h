#pragma once
// The message layer: one page of script text. The page is a list of lines, a line a row of blocks
// (text_block.h), a block base characters with optional ruby characters over them (text_char.h),
// and every character a display object showing one glyph image. The layer cuts text into blocks,
// breaks lines with kinsoku and indents, lays the lines out in its text area, runs per-character
// tweens, and lets a cleared page fade out behind the new one.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "display/display_object.h"
#include "graphics/graphics_renderer.h"
#include "text/tween_info.h"

namespace velorin {

class CFontRenderer;
class CTweenRegistry;

class CTextLayer : public CDisplayObject {
public:
    class CProperty;

    // One entry of a tween list run on the characters (or blocks) of a page.
    using CTweenInfo = velorin::CTweenInfo;
    using CTweenList = velorin::CTweenList;
    // Tween-registry ids.
    using CTweenIds = std::set<int>;

    // The position, opacity, scales (16.16) and rotation a block or a character keeps as its own;
    // every layout pushes them to its display object, undoing what tweens left there.
    struct CPlacement {
        int32_t x = 0;
        int32_t y = 0;
        int32_t alpha = 255;
        int32_t xScale = 65536;
        int32_t yScale = 65536;
        int32_t rotate = 0;

        void applyTo(IDisplayObject& object) const;
    };

    // One line of the page: its blocks side by side, standing on a common bottom.
    class COneLine : public CDisplayObject {
    public:
        // One token of text, or a ruby group: base characters with ruby characters above them.
        class COneBlock : public CDisplayObject, public std::enable_shared_from_this<COneBlock> {
        public:
            class COneChar;
            using CharPtr = std::shared_ptr<COneChar>;

            // Flags.
            static constexpr uint32_t NO_LINE_START = 1;
            static constexpr uint32_t NO_LINE_END = 2;
            static constexpr uint32_t OPENS_INDENT = 4;
            static constexpr uint32_t CLOSES_INDENT = 8;

            // Builds the block and its characters against the layer's current style and state.
            COneBlock(CTextLayer& layer, const std::string& text, const std::string& ruby);
            // An empty block (the start of a clone).
            COneBlock() = default;
            ~COneBlock() override;

            int getWidth() const override { return width_; }
            int getHeight() const override { return height_; }
            std::shared_ptr<IDisplayObject> clone(bool deep) const override;
            void collectBounds(PolygonList& list, const CMatrix2D& m, bool mIsWorld) override;
            void onUpdate(const CMatrix2D& world, float alpha, int frameFlags) override;
            void onDraw(const CMatrix2D& world, float alpha, int frameFlags) override;

            // Pushes the stored position and whole-text values, and those of every character, to
            // the display objects.
            virtual void applyProperty();
            virtual void startTweens(const CTweenInfo& entry, std::deque<float>& charOrder,
                                     std::deque<float>& rubyOrder, CTweenIds& ids, CTweenRegistry& tweens);
            // A glyph after the block (or below it); an empty one detaches.
            virtual void attachGlyph(const std::shared_ptr<IDisplayObject>& glyph, bool below);
            virtual int32_t getFirstCharIndex() const;
            virtual int32_t getLastCharIndex() const;

            uint32_t getFlags() const { return flags_; }
            // Position in the line, set by the alignment.
            void setBlockX(int32_t x) { placement_.x = x; }
            void setBlockY(int32_t y) { placement_.y = y; }
            int32_t getLineX() const { return placement_.x; }
            int32_t getLineY() const { return placement_.y; }
            // Only an indent block (no characters) is widened by hand.
            void setWidth(int32_t width) { width_ = width; }
            const std::vector<CharPtr>& getBaseChars() const { return base_; }
            const std::vector<CharPtr>& getRubyChars() const { return ruby_; }
            const std::shared_ptr<IDisplayObject>& getGlyph() const { return glyph_; }
            // The text and ruby the block was built from.
            const std::string& getText() const { return text_; }
            const std::string& getRubyText() const { return rubyText_; }
            // Numbers the characters anew from next on (a block moved to another page).
            void renumber(int32_t& next);
            // The open indent this block began where it stands (0: none); the layer takes the indent
            // back when it takes the block off its line.
            uint32_t getOpenedIndent() const { return openedIndent_; }
            void setOpenedIndent(uint32_t id) { openedIndent_ = id; }

        private:
            // Builds one row of characters; returns the sum of their advances.
            int32_t buildRow(CTextLayer& layer, const std::string& text, bool isRuby,
                             std::vector<CharPtr>& row);

            int32_t width_ = 0;
            int32_t height_ = 0;
            // x and y in the line, and the whole-text values.
            CPlacement placement_;
            uint32_t flags_ = 0;
            std::vector<CharPtr> base_;
            std::vector<CharPtr> ruby_;
            uint32_t styleBits_ = 0;
            std::shared_ptr<IDisplayObject> glyph_;
            std::string text_;
            std::string rubyText_;
            uint32_t openedIndent_ = 0;
        };
        using BlockPtr = std::shared_ptr<COneBlock>;

        COneLine() = default;
        ~COneLine() override;

        std::shared_ptr<IDisplayObject> clone(bool deep) const override;
        void collectBounds(PolygonList& list, const CMatrix2D& m, bool mIsWorld) override;
        void onUpdate(const CMatrix2D& world, float alpha, int frameFlags) override;
        void onDraw(const CMatrix2D& world, float alpha, int frameFlags) override;

        // Anchors every block on the text area's whole-text anchor and pushes the stored values of
        // blocks and characters to their display objects.
        virtual void placeBlocks(const CProperty& style);
        virtual void startBlockTweens(int32_t from, const CTweenInfo& entry, std::deque<float>& charOrder,
                                      std::deque<float>& rubyOrder, CTweenIds& ids, CTweenRegistry& tweens);
        virtual void appendBlock(BlockPtr block);
        // The last block, taken off the line; null on an empty line.
        virtual BlockPtr popBlock();
        virtual void align(const CProperty& style);
        virtual void attachGlyph(const std::shared_ptr<IDisplayObject>& glyph);

        int32_t getLineWidth() const { return width_; }
        int32_t getLineHeight() const { return height_; }
        int32_t getBaseCount() const { return baseCount_; }
        const std::vector<BlockPtr>& getBlocks() const { return blocks_; }
        const std::shared_ptr<IDisplayObject>& getGlyph() const { return glyph_; }

    private:
        int32_t width_ = 0;
        int32_t height_ = 0;
        int32_t baseCount_ = 0;
        std::vector<BlockPtr> blocks_;
        std::shared_ptr<IDisplayObject> glyph_;
    };
    using COneBlock = COneLine::COneBlock;
    using LinePtr = std::shared_ptr<COneLine>;
    using BlockPtr = COneLine::BlockPtr;

    // Encodings of the text.
    static constexpr int32_t ENCODING_SJIS = 0;
    static constexpr int32_t ENCODING_EUC = 1;
    static constexpr int32_t ENCODING_UTF8 = 2;

    // putText's refusals.
    static constexpr int32_t PUT_TOO_WIDE = -1;
    static constexpr int32_t PUT_PAGE_FULL = -2;

    CTextLayer(std::shared_ptr<CFontRenderer> fonts, std::shared_ptr<IGraphicsRenderer> renderer);
    // A layer without renderers and without lines, the start of a clone.
    CTextLayer();
    ~CTextLayer() override;
    CTextLayer(const CTextLayer&) = delete;
    CTextLayer& operator=(const CTextLayer&) = delete;

    std::shared_ptr<IDisplayObject> clone(bool deep) const override;
    void collectBounds(PolygonList& list, const CMatrix2D& m, bool mIsWorld) override;
    void onUpdate(const CMatrix2D& world, float alpha, int frameFlags) override;
    void onDraw(const CMatrix2D& world, float alpha, int frameFlags) override;

    virtual int32_t getMaxLineWidth() const;
    virtual int32_t getTextHeight() const;
    virtual int32_t getEncoding() const { return encoding_; }
    virtual void setEncoding(int32_t encoding);
    // Each list holds one character per entry; an empty list stands for the defaults of the
    // encoding.
    virtual void setKinsoku(const std::vector<std::string>& noStart, const std::vector<std::string>& noEnd);
    virtual void resetKinsoku();
    // Opening characters to their closing ones. With range not 0 an opener opens an indent only while
    // its line holds at most range base characters; nesting lets an opener inside an indent open
    // another.
    virtual void setIndent(const std::map<std::string, std::string>& pairs, int32_t range, bool nesting);
    // Puts the block on the current line, wrapping as needed. True when the page is full; the block
    // is then dropped (blocks it pushed off a line begin the next page).
    virtual bool addBlock(BlockPtr block);
    // Prints a zero-terminated text token by token. The next character index, or PUT_TOO_WIDE /
    // PUT_PAGE_FULL with rest (when given) at the token that was refused.
    virtual int32_t printText(const char* text, const char** rest);
    virtual int32_t printTextNoRest(const char* text) { return printText(text, nullptr); }
    // One block of base text with ruby (possibly empty) over it.
    virtual int32_t putText(const std::string& text, const std::string& ruby);
    virtual void newLine();
    // Shows glyph right after the last character; an empty glyph only takes it away.
    virtual void placeWaitGlyph(const std::shared_ptr<IDisplayObject>& glyph);
    // Starts a new page; the old one plays the list's tweens behind it until the next clear.
    virtual void clearText(const CTweenList& list);
    virtual void clearTextNow() { clearText({}); }
    virtual void startTweens(const CTweenList& list, bool onlyNew);
    virtual void stopTweens();
    virtual void resetTweens();
    virtual bool areTweensDone() const;
    virtual bool areClearTweensDone() const;
    virtual LinePtr createLine();
    virtual BlockPtr createBlock(const std::string& text, const std::string& ruby);
    virtual std::shared_ptr<COneBlock::COneChar> createChar(uint16_t code, bool isRuby);
    virtual void layoutLines();
    virtual void collectChars(int32_t from, std::vector<int32_t>& charOrder, std::vector<float>& rubyOrder,
                              std::vector<int32_t>& blockOrder) const;

    CProperty& getProperty() { return *style_; }
    const CProperty& getProperty() const { return *style_; }
    const std::shared_ptr<CFontRenderer>& getFontRenderer() const { return fonts_; }
    const std::shared_ptr<IGraphicsRenderer>& getGraphicsRenderer() const { return renderer_; }
    // The registry the text tweens run in; the process-wide one unless set.
    void setTweenRegistry(CTweenRegistry* registry) { tweens_ = registry; }
    CTweenRegistry& getTweenRegistry() const { return tweens(); }

    // The page as it stands.
    const std::vector<LinePtr>& getLines() const { return lines_; }
    const std::vector<LinePtr>& getFadingLines() const { return fadingLines_; }
    int32_t getNextCharIndex() const { return nextCharIndex_; }
    int32_t getCurrentLineIndex() const { return currentLine_; }
    int32_t getClosedHeight() const { return closedHeight_; }
    bool isLayoutValid() const { return layoutValid_; }
    // Blocks a full page pushed off the end of its last line; they begin the next page.
    size_t getCarriedBlockCount() const { return carried_.size(); }
    const std::vector<BlockPtr>& getCarriedBlocks() const { return carried_; }
    // The next clear discards the carried blocks instead of placing them: the caller prints their
    // text again on the next page itself. Until then they stay (a link may still hold their
    // characters) and the page stays full.
    void releaseCarriedBlocks() { carriedReleased_ = !carried_.empty(); }
    const std::set<std::string>& getNoStartSet() const { return noStart_; }
    const std::set<std::string>& getNoEndSet() const { return noEnd_; }

protected:
    // Every field of other, its lines deep-copied, after finishing other's tweens; for clones of
    // derived layers too.
    void copyLayer(const CTextLayer& other);

private:
    CTweenRegistry& tweens() const;
    COneLine& currentLine() const { return *lines_.back(); }
    // A layer made empty (the start of a clone) gets its first line when it is first written to.
    void ensureLine();
    // Places the block, wrapping and applying kinsoku. Null when placed; the block back when the
    // page is full.
    BlockPtr fitBlock(BlockPtr block);
    // Appends the block to line; an opener there begins an indent after itself, a closer ends it.
    void placeOnLine(COneLine& line, BlockPtr block);
    // Takes the last block off line, with the indent it began if that is still open, so that the
    // indent begins again wherever the block is put next.
    BlockPtr takeOffLine(COneLine& line);
    // Aligns and closes the current line and starts an empty next one; a caller that keeps an indent
    // open begins that line at it (indentLineFor, appendIndentBlock).
    void closeLine();
    // Begins the current line, which holds no character, at the innermost open indent after which a
    // block of blockWidth still fits; the indents further in end.
    void indentLineFor(int32_t blockWidth);
    // The current line begins at an open indent and holds nothing else.
    bool holdsOnlyIndent() const;
    // Appends to the current line an empty block as wide as x, so that the text after it begins
    // there (on a line that holds nothing yet: its text begins at x).
    void appendIndentBlock(int32_t x);
    // Puts the blocks a full page carried over at the start of the page, numbering their
    // characters anew.
    void placeCarriedBlocks();
    // Runs a tween list on every block whose first character index is at least from.
    void runTweens(const CTweenList& list, int32_t from, CTweenIds& ids);
    void finishAll(CTweenIds& ids);

    std::shared_ptr<CFontRenderer> fonts_;
    std::shared_ptr<IGraphicsRenderer> renderer_;
    std::unique_ptr<CProperty> style_;
    int32_t encoding_ = ENCODING_SJIS;
    std::set<std::string> noStart_;
    std::set<std::string> noEnd_;
    // The same sets as sorted packed characters, looked up for every block built.
    std::vector<uint64_t> noStartKeys_;
    std::vector<uint64_t> noEndKeys_;
    std::map<std::string, std::string> indentPairs_;
    int32_t indentRange_ = 0;
    bool indentNesting_ = false;
    bool layoutValid_ = false;
    bool kinsokuSuppressed_ = false;
    bool pulledDown_ = false;
    // An open indent: where its lines begin, the character that closes it, and the id its opening
    // block keeps.
    struct COpenIndent {
        int32_t x = 0;
        std::string closing;
        uint32_t id = 0;
    };
    // Innermost last.
    std::deque<COpenIndent> indents_;
    uint32_t lastIndentId_ = 0;
    int32_t currentLine_ = 0;
    int32_t closedHeight_ = 0;
    int32_t nextCharIndex_ = 0;
    int32_t firstUntweened_ = 0;
    std::vector<LinePtr> lines_;
    std::vector<LinePtr> fadingLines_;
    CTweenIds showTweenIds_;
    CTweenIds outTweenIds_;
    std::vector<BlockPtr> carried_;
    bool carriedReleased_ = false;
    CTweenRegistry* tweens_ = nullptr;
};

}  // namespace velorin
