// Label: a node that shows a run of UTF-8 text (Japanese included) in a TrueType
// font. The text is laid out (explicit "\n" breaks, wrapping at the width of the
// label's area, alignment inside that area) whenever it or its look changes, so the
// content size is always right; the pixels are rendered into a texture lazily, the
// first time the label is drawn or its texture is asked for. The node's colour and
// cascaded opacity tint that texture the way they tint a sprite.
//
// Sizes are design units (one texture pixel each); a font size is its pixel height
// at 72 DPI. A font that cannot be opened falls back to the game font, with one log
// line per file name.
#pragma once

#include <engine/base/Types.h>
#include <engine/scene/Node.h>

#include <string>
#include <utility>
#include <vector>

namespace engine {

class Texture2D;

enum class TextHAlignment { LEFT, CENTER, RIGHT };
enum class TextVAlignment { TOP, CENTER, BOTTOM };

struct TTFConfig {
    // A name resolved through FileUtils ("fonts/JKG-M_3.ttf") or an absolute path.
    std::string fontFilePath;
    float fontSize = 12.0f;
    // Outline thickness in design units; 0 = none.
    int outlineSize = 0;

    TTFConfig() = default;
    TTFConfig(std::string file, float size, int outline = 0)
        : fontFilePath(std::move(file)), fontSize(size), outlineSize(outline) {}
    bool operator==(const TTFConfig&) const = default;
};

class Label : public Node {
public:
    // The game font, resolved through FileUtils; the fallback for missing fonts.
    static constexpr const char* DEFAULT_FONT_FILE = "fonts/JKG-M_3.ttf";

    // An empty label in the game font at 12.
    static Label* create();
    // dimensions: the label's area (Size::ZERO = fit the text, no wrapping).
    static Label* createWithTTF(const std::string& text, const std::string& fontFile,
                                float fontSize, const Size& dimensions = Size::ZERO,
                                TextHAlignment hAlignment = TextHAlignment::LEFT,
                                TextVAlignment vAlignment = TextVAlignment::TOP);
    // maxLineWidth: wrap width in design units (0 = no wrapping).
    static Label* createWithTTF(const TTFConfig& config, const std::string& text,
                                TextHAlignment hAlignment = TextHAlignment::LEFT,
                                float maxLineWidth = 0.0f);
    // There are no system fonts here: a name that resolves to a font file is used,
    // anything else ("Arial") quietly means the game font.
    static Label* createWithSystemFont(const std::string& text, const std::string& fontName,
                                       float fontSize);

    bool init() override;
    ~Label() override;

    // ---- text ----------------------------------------------------------------------------
    void setString(const std::string& utf8);
    const std::string& getString() const { return text_; }
    // Lines after breaking and wrapping.
    int getStringNumLines() const { return static_cast<int>(lines_.size()); }
    // Line i as laid out ("" when out of range); spaces where it wrapped are dropped.
    std::string getLine(int index) const {
        return index >= 0 && index < getStringNumLines() ? lines_[index].text : std::string();
    }

    // ---- font ----------------------------------------------------------------------------
    // False when the requested font could not be opened (the label then uses the fallback).
    bool setTTFConfig(const TTFConfig& config);
    const TTFConfig& getTTFConfig() const { return config_; }
    const std::string& getFontFile() const { return config_.fontFilePath; }
    float getFontSize() const { return config_.fontSize; }
    void setFontFile(const std::string& fontFile);
    void setFontSize(float fontSize);
    // The font file actually in use (after fallback), or "" when no font could be opened.
    const std::string& getResolvedFontPath() const { return resolvedFontPath_; }

    // Code points of the current string the font in use has no glyph for, each once,
    // in order of appearance (line breaks are not counted). Empty means every
    // character shows as its own glyph rather than a missing-glyph box.
    std::vector<char32_t> findMissingGlyphs() const;

    // ---- look ----------------------------------------------------------------------------
    // The fill colour baked into the texture; the node colour tints on top of it.
    void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return textColor_; }

    // An outline of outlineSize design units drawn behind the fill; it widens each
    // line by 2 * outlineSize. outlineSize < 0 keeps the current size (1 when none).
    void enableOutline(const Color4B& color, int outlineSize = -1);
    const Color4B& getOutlineColor() const { return outlineColor_; }
    int getOutlineSize() const { return config_.outlineSize; }
    // Removes the outline.
    void disableEffect();

    // ---- layout --------------------------------------------------------------------------
    void setHorizontalAlignment(TextHAlignment alignment);
    TextHAlignment getHorizontalAlignment() const { return hAlignment_; }
    void setVerticalAlignment(TextVAlignment alignment);
    TextVAlignment getVerticalAlignment() const { return vAlignment_; }
    void setAlignment(TextHAlignment h) { setHorizontalAlignment(h); }
    void setAlignment(TextHAlignment h, TextVAlignment v);

    // The label's area in design units. width > 0 wraps lines at it; height > 0 fixes
    // the height (text beyond it is cut). A zero side fits the text on that axis.
    void setDimensions(float width, float height);
    Size getDimensions() const { return dimensions_; }
    // Wrap width only (the height still fits the text).
    void setMaxLineWidth(float width) { setDimensions(width, dimensions_.height); }
    float getMaxLineWidth() const { return dimensions_.width; }

    // Distance between baselines in design units; 0 = the font's own line spacing.
    void setLineHeight(float height);
    // The line spacing in use.
    float getLineHeight() const;

    // The rendered text, made now if needed; null for an empty label.
    Texture2D* getTexture();

    void draw(DrawList& list, const AffineTransform& worldTransform) override;

protected:
    Label() = default;

private:
    struct Line {
        std::string text;
        float width = 0.0f;  // including the outline on both sides
    };
    // Tallest rendered line box, which may exceed the font's height.
    float glyphHeight_ = 0.0f;

    // Opens the fonts for config_ (with fallback) and lays the text out again.
    void reopenFonts();
    // Breaks and wraps the text, sets the content size and marks the texture stale.
    void updateLayout();
    void renderTexture();
    // Height of the laid-out lines, outline included.
    float blockHeight() const;

    std::string text_;
    TTFConfig config_{DEFAULT_FONT_FILE, 12.0f, 0};
    std::string resolvedFontPath_;
    bool fontOpened_ = false;
    // TTF_Font handles from the shared cache (not owned).
    void* fillFont_ = nullptr;
    void* outlineFont_ = nullptr;

    Color4B textColor_ = Color4B::WHITE;
    Color4B outlineColor_ = Color4B::BLACK;
    TextHAlignment hAlignment_ = TextHAlignment::LEFT;
    TextVAlignment vAlignment_ = TextVAlignment::TOP;
    Size dimensions_;
    float lineHeight_ = 0.0f;

    std::vector<Line> lines_;
    // The laid-out size the texture is made for (the content size unless someone
    // else set that since).
    Size layoutSize_;
    Texture2D* texture_ = nullptr;  // retained
    bool textureDirty_ = true;
};

}  // namespace engine
