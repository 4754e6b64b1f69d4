/*
 * Draws text by laying it out into lines, rendering them with SDL_ttf into one RGBA buffer and
 * showing that as a single textured rectangle. Changes to text, font or dimensions rerun the
 * layout at once, so the content size is current right after a setter. Pixels are made later:
 * setters only mark the texture dirty, and the next getTexture() or draw() renders it, so several
 * changes cost one rendering. Fonts come from the shared font cache and are not owned here, while
 * the texture is retained by the label.
 */
#include "LabelFontCache.h"
#include "LabelUtf8.h"

#include <engine/base/Log.h>
#include <engine/base/Numeric.h>
#include <engine/platform/FileUtils.h>
#include <engine/render/DrawList.h>
#include <engine/render/Texture2D.h>
#include <engine/scene/Label.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace engine {

namespace {

TTF_Font* asFont(void* font) { return static_cast<TTF_Font*>(font); }

// Sizes come from layout files, so each has a ceiling. Past these no text of the game
// goes: a font of 1024 px is a screen high, and a texture side of 4096 is six
// design screens across (a label bigger than that shows its top left part).
constexpr int kMaxFontPx = 1024;
constexpr int kMaxOutlinePx = 64;
constexpr int kMaxTextureSide = 4096;
// A line placed further out than this misses any texture; it also keeps the pixel
// sums below the int range.
constexpr int kFarPx = 1 << 20;

// Returns 0 for empty text or a failed measurement and then leaves *height untouched, so the
// caller must initialise it.
int measureWidth(TTF_Font* font, const std::string& text, int* height = nullptr) {
    if (text.empty()) return 0;
    int w = 0;
    int h = 0;
    if (TTF_SizeUTF8(font, text.c_str(), &w, &h) != 0) return 0;
    if (height) *height = h;
    return w;
}

// ---- line breaking -------------------------------------------------------------------

bool isSpace(char32_t c) { return c == U' ' || c == U'\t'; }

// Characters written without spaces between words: a line may break between any two.
bool isWide(char32_t c) {
    // The ranges take in Hangul, kana, CJK ideographs and full-width forms. The open end from
    // 0x1F300 adds emoji and the supplementary ideographs.
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || c >= 0x1F300;
}

// Japanese line-breaking rules: these never start a line...
bool noBreakBefore(char32_t c) {
    static constexpr char32_t kChars[] =
        U"、。，．・：；？！ー～…‥」』）〕］｝〉》】"
        U"ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ"
        U",.!?:;)]}";
    // The string literal ends in a null character; stopping one short keeps code 0 from matching.
    return std::find(std::begin(kChars), std::end(kChars) - 1, c) != std::end(kChars) - 1;
}

// ...and these never end one.
bool noBreakAfter(char32_t c) {
    static constexpr char32_t kChars[] = U"「『（〔［｛〈《【([{";
    return std::find(std::begin(kChars), std::end(kChars) - 1, c) != std::end(kChars) - 1;
}

// May a line end before character i (and after i - 1)?
bool canBreakBefore(const std::vector<Utf8Char>& chars, std::size_t i) {
    if (i == 0 || i >= chars.size()) return false;
    const char32_t prev = chars[i - 1].code;
    const char32_t next = chars[i].code;
    if (isSpace(next)) return false;  // spaces stay at the end of the line they follow
    if (noBreakBefore(next) || noBreakAfter(prev)) return false;
    // In "ab cd" a line may break before the c, since a space precedes it, but not between a and
    // b. One wide neighbour on either side is enough.
    return isSpace(prev) || isWide(prev) || isWide(next);
}

std::string trimTrailingSpaces(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    return s;
}

// Breaks one paragraph (no '\n') into lines no wider than widthPx, where possible:
// a word longer than the width is split between characters.
std::vector<std::string> wrapParagraph(TTF_Font* font, const std::string& text, int widthPx) {
    // Each pass asks the font how many characters fit, steps back to the nearest allowed break and
    // cuts there. If 8 characters of "hello world" fit, the step back goes from 8 to 6, just after
    // the space; the line is "hello" and the next one starts at the w.
    std::vector<std::string> lines;
    const std::vector<Utf8Char> chars = decodeUtf8(text);
    std::size_t start = 0;
    while (start < chars.size()) {
        const std::size_t startByte = chars[start].offset;
        int extent = 0;
        int count = 0;
        // The count is in characters, not bytes, so it can be added to an index into chars. If
        // measuring fails, the rest of the paragraph becomes one line.
        if (TTF_MeasureUTF8(font, text.c_str() + startByte, widthPx, &extent, &count) != 0)
            count = static_cast<int>(chars.size() - start);
        std::size_t fit = start + static_cast<std::size_t>(std::max(count, 0));
        // Everything left fits, so it is taken as it stands, trailing spaces included.
        if (fit >= chars.size()) {
            lines.push_back(text.substr(startByte));
            break;
        }
        std::size_t end = fit;
        if (isSpace(chars[fit].code)) {
            // The overflow is a space: the line ends right there.
        } else {
            while (end > start && !canBreakBefore(chars, end)) --end;
            // At least one character is taken even when the width holds none; otherwise start
            // would not move and the loop would never end.
            if (end == start) end = std::max(fit, start + 1);  // no break point: split the word
        }
        // Indices count characters while substr() needs bytes, hence the stored offsets. There is
        // no offset past the last character, so the text size stands in for it.
        const std::size_t endByte = end < chars.size() ? chars[end].offset : text.size();
        lines.push_back(trimTrailingSpaces(text.substr(startByte, endByte - startByte)));
        // Spaces at the break belong to neither line. When not even a leading space fits, end
        // equals start, and this skip is what moves the loop on.
        start = end;
        while (start < chars.size() && isSpace(chars[start].code)) ++start;
    }
    if (lines.empty()) lines.emplace_back();
    return lines;
}

// ---- pixels --------------------------------------------------------------------------

// Composites a rendered line onto the RGBA buffer ("over", straight alpha); alphaScale
// (0..255) multiplies the line's coverage.
void composite(std::vector<std::uint8_t>& dst, int dstW, int dstH, SDL_Surface* rendered, int x0,
               int y0, std::uint8_t alphaScale) {
    // In RGBA32 the bytes lie in the order R, G, B, A on any machine, which the indexing below and
    // the destination buffer rely on.
    SDL_Surface* src = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0);
    if (!src) return;
    SDL_LockSurface(src);
    const auto* base = static_cast<const std::uint8_t*>(src->pixels);
    for (int y = 0; y < src->h; ++y) {
        const int dy = y0 + y;
        // Lines may lie partly or wholly outside the buffer; rows and columns beyond it are
        // dropped before any address is formed.
        if (dy < 0 || dy >= dstH) continue;
        // Rows are pitch bytes apart, which can be more than four times the width.
        const std::uint8_t* row = base + static_cast<std::ptrdiff_t>(y) * src->pitch;
        for (int x = 0; x < src->w; ++x) {
            const int dx = x0 + x;
            if (dx < 0 || dx >= dstW) continue;
            const std::uint8_t* s = row + x * 4;
            const float sa = s[3] * alphaScale / (255.0f * 255.0f);
            // Besides saving work, this keeps outA above zero, so the division below is defined.
            if (sa <= 0.0f) continue;
            std::uint8_t* d = dst.data() + (static_cast<std::size_t>(dy) * dstW + dx) * 4;
            const float da = d[3] / 255.0f;
            // Half coverage over a half opaque pixel gives 0.5 + 0.5 * 0.5 = 0.75. The new colour
            // then weighs 0.5 / 0.75, two thirds, and the old one a third.
            const float outA = sa + da * (1.0f - sa);
            for (int c = 0; c < 3; ++c) {
                // Float rounding can push the result slightly over 255, which would wrap in a
                // byte; hence the min.
                const float v = (s[c] * sa + d[c] * da * (1.0f - sa)) / outA;
                d[c] = static_cast<std::uint8_t>(std::lround(std::min(v, 255.0f)));
            }
            d[3] = static_cast<std::uint8_t>(std::lround(outA * 255.0f));
        }
    }
    SDL_UnlockSurface(src);
    SDL_FreeSurface(src);
}

}  // namespace

// ---- creation ------------------------------------------------------------------------

Label* Label::create() {
    auto* label = new Label();
    label->init();
    label->autorelease();
    return label;
}

Label* Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                            const Size& dimensions, TextHAlignment hAlignment,
                            TextVAlignment vAlignment) {
    // The fields are set before init(), because init() opens the font and lays out the text from
    // them.
    auto* label = new Label();
    label->text_ = text;
    label->config_ = TTFConfig(fontFile, fontSize, 0);
    label->dimensions_ = dimensions;
    label->hAlignment_ = hAlignment;
    label->vAlignment_ = vAlignment;
    label->init();
    label->autorelease();
    return label;
}

Label* Label::createWithTTF(const TTFConfig& config, const std::string& text,
                            TextHAlignment hAlignment, float maxLineWidth) {
    auto* label = new Label();
    label->text_ = text;
    label->config_ = config;
    // A height of 0 lets the text decide it; a line width of 0 likewise turns wrapping off.
    label->dimensions_ = Size(maxLineWidth, 0.0f);
    label->hAlignment_ = hAlignment;
    label->init();
    label->autorelease();
    return label;
}

Label* Label::createWithSystemFont(const std::string& text, const std::string& fontName,
                                   float fontSize) {
    // A name that is not an existing file, such as a font family name, is replaced by the default
    // font file.
    const bool isFile = !fontName.empty() && FileUtils::getInstance().isFileExist(fontName);
    return createWithTTF(text, isFile ? fontName : DEFAULT_FONT_FILE, fontSize);
}

bool Label::init() {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    // This ends in updateLayout(), so a new label already has its content size.
    reopenFonts();
    return true;
}

Label::~Label() {
    // Balances the retain() in renderTexture(). The fonts belong to the cache, which may share
    // them with other labels, so they must not be closed here.
    if (texture_) texture_->release();
}

// ---- text and font -------------------------------------------------------------------

void Label::setString(const std::string& utf8) {
    if (utf8 == text_) return;
    text_ = utf8;
    updateLayout();
}

// False means the requested font did not open; the label may still show its text in a fallback
// font.
bool Label::setTTFConfig(const TTFConfig& config) {
    config_ = config;
    reopenFonts();
    return fontOpened_;
}

void Label::setFontFile(const std::string& fontFile) {
    if (fontFile == config_.fontFilePath) return;
    TTFConfig config = config_;
    config.fontFilePath = fontFile;
    setTTFConfig(config);
}

void Label::setFontSize(float fontSize) {
    if (fontSize == config_.fontSize) return;
    TTFConfig config = config_;
    config.fontSize = fontSize;
    setTTFConfig(config);
}

void Label::reopenFonts() {
    // The clamped value is stored back because layout and rendering read the outline size from
    // config_ and must agree with the opened font.
    config_.outlineSize = std::clamp(config_.outlineSize, 0, kMaxOutlinePx);
    if (config_.fontSize > static_cast<float>(kMaxFontPx))
        log("Label: font size %g is over %d px; drawn at %d", config_.fontSize, kMaxFontPx,
            kMaxFontPx);
    // The size is rounded and held within 1 to kMaxFontPx, so zero or negative sizes still open a
    // font. config_ keeps the size as given.
    const int sizePx = roundToInt(config_.fontSize, 1, kMaxFontPx);
    LabelFontCache& cache = LabelFontCache::instance();
    const LabelFontCache::Result fill = cache.open(config_.fontFilePath, sizePx, 0);
    fillFont_ = fill.font;
    fontOpened_ = fill.requestedOpened;
    resolvedFontPath_ = fill.path;
    outlineFont_ = nullptr;
    // The outline uses the path the fill font resolved to, not the requested name, so both come
    // from the same face even after a fallback.
    if (fillFont_ && config_.outlineSize > 0)
        outlineFont_ = cache.openPath(fill.path, sizePx, config_.outlineSize);
    updateLayout();
}

std::vector<char32_t> Label::findMissingGlyphs() const {
    // Lists each character once, in order of first appearance. Without a font, every printable
    // character counts as missing.
    std::vector<char32_t> missing;
    for (const Utf8Char& ch : decodeUtf8(text_)) {
        if (ch.code < 0x20) continue;  // line breaks and tabs are layout, not glyphs
        const bool provided = fillFont_ && TTF_GlyphIsProvided32(asFont(fillFont_), ch.code);
        if (!provided && std::find(missing.begin(), missing.end(), ch.code) == missing.end())
            missing.push_back(ch.code);
    }
    return missing;
}

// ---- look ----------------------------------------------------------------------------

void Label::setTextColor(const Color4B& color) {
    if (color == textColor_) return;
    textColor_ = color;
    // Colour affects pixels only, so the layout stands and just the texture is redone.
    textureDirty_ = true;
}

void Label::enableOutline(const Color4B& color, int outlineSize) {
    outlineColor_ = color;
    // A negative size keeps the current width but at least 1: -1 gives 1 on a label without
    // outline and 3 on one that has 3. Zero turns the outline off.
    int size = outlineSize >= 0 ? outlineSize : std::max(1, config_.outlineSize);
    // With the width unchanged, fonts and layout still hold, and only the colour needs redrawing.
    if (size == config_.outlineSize) {
        textureDirty_ = true;
        return;
    }
    config_.outlineSize = size;
    reopenFonts();
}

void Label::disableEffect() {
    if (config_.outlineSize == 0) return;
    config_.outlineSize = 0;
    // Lines were measured with the outline on both sides, so removing it needs a new layout as
    // well as new pixels.
    reopenFonts();
}

// ---- layout --------------------------------------------------------------------------

void Label::setHorizontalAlignment(TextHAlignment alignment) {
    if (alignment == hAlignment_) return;
    hAlignment_ = alignment;
    // Alignment is applied when the lines are placed in the texture; line breaks and content size
    // do not depend on it.
    textureDirty_ = true;
}

void Label::setVerticalAlignment(TextVAlignment alignment) {
    if (alignment == vAlignment_) return;
    vAlignment_ = alignment;
    textureDirty_ = true;
}

void Label::setAlignment(TextHAlignment h, TextVAlignment v) {
    setHorizontalAlignment(h);
    setVerticalAlignment(v);
}

void Label::setDimensions(float width, float height) {
    // Zero on an axis means sized by the text, and negative values are folded into that.
    const Size dimensions(std::max(0.0f, width), std::max(0.0f, height));
    if (dimensions == dimensions_) return;
    dimensions_ = dimensions;
    updateLayout();
}

void Label::setLineHeight(float height) {
    const float h = std::max(0.0f, height);
    if (h == lineHeight_) return;
    lineHeight_ = h;
    updateLayout();
}

float Label::getLineHeight() const {
    // An explicit height wins; zero means the font's own line skip.
    if (lineHeight_ > 0.0f) return lineHeight_;
    return fillFont_ ? static_cast<float>(TTF_FontLineSkip(asFont(fillFont_))) : 0.0f;
}

float Label::blockHeight() const {
    if (lines_.empty() || !fillFont_) return 0.0f;
    // The last line counts with its full glyph height instead of the line step. Three lines with
    // step 30, glyph height 28 and outline 2 give 2 * 30 + 28 + 4 = 92.
    return static_cast<float>(lines_.size() - 1) * getLineHeight() +
           std::max(static_cast<float>(TTF_FontHeight(asFont(fillFont_))), glyphHeight_) +
           static_cast<float>(2 * config_.outlineSize);
}

// Must run after any change to text, font, outline, dimensions or line height, since rendering
// trusts lines_ and layoutSize_.
void Label::updateLayout() {
    lines_.clear();
    glyphHeight_ = 0.0f;
    textureDirty_ = true;
    float blockWidth = 0.0f;
    if (fillFont_ && !text_.empty()) {
        TTF_Font* font = asFont(fillFont_);
        const int outline = config_.outlineSize;
        // The outline takes room on both sides: width 200 with outline 3 leaves 194 for glyphs.
        // The result is at least 1, as 0 stands for no wrapping.
        const int wrapPx =
            dimensions_.width > 0.0f
                ? std::max(1, clampToInt(dimensions_.width, 0, INT_MAX / 2) - 2 * outline)
                : 0;
        std::size_t from = 0;
        // The comparison includes the end, so a trailing newline adds an empty last line: "a\n"
        // gives two lines.
        while (from <= text_.size()) {
            std::size_t to = text_.find('\n', from);
            if (to == std::string::npos) to = text_.size();
            std::string paragraph = text_.substr(from, to - from);
            // Text with CRLF line ends would otherwise keep a carriage return in each line.
            if (!paragraph.empty() && paragraph.back() == '\r') paragraph.pop_back();
            if (wrapPx > 0 && !paragraph.empty()) {
                for (std::string& line : wrapParagraph(font, paragraph, wrapPx))
                    lines_.push_back({std::move(line), 0.0f});
            } else {
                lines_.push_back({std::move(paragraph), 0.0f});
            }
            from = to + 1;
        }
        for (Line& line : lines_) {
            int h = 0;
            const int w = measureWidth(font, line.text, &h);
            // Descenders (g, y, p) can reach below the font's nominal height.
            glyphHeight_ = std::max(glyphHeight_, static_cast<float>(h));
            // A measured width of 50 with outline 2 becomes 54. Empty lines stay at 0 but still
            // take up a row.
            line.width = w > 0 ? static_cast<float>(w + 2 * outline) : 0.0f;
            blockWidth = std::max(blockWidth, line.width);
        }
    }
    // A fixed dimension overrides the measured one on its axis, even if the text is larger.
    const float w = dimensions_.width > 0.0f ? dimensions_.width : blockWidth;
    const float h = dimensions_.height > 0.0f ? dimensions_.height : blockHeight();
    layoutSize_ = Size(w, h);
    setContentSize(layoutSize_);
}

// ---- rendering -----------------------------------------------------------------------

Texture2D* Label::getTexture() {
    if (textureDirty_) renderTexture();
    return texture_;
}

void Label::renderTexture() {
    // Cleared first, so a rendering that fails is not retried on every draw but waits for the next
    // change.
    textureDirty_ = false;
    const Size& size = layoutSize_;
    const int texW = clampToInt(std::ceil(size.width), 0, kMaxTextureSide);
    const int texH = clampToInt(std::ceil(size.height), 0, kMaxTextureSide);
    const bool anyText =
        std::any_of(lines_.begin(), lines_.end(), [](const Line& l) { return !l.text.empty(); });
    // With nothing to show the old texture is dropped, and draw() skips the label on the null
    // pointer.
    if (!fillFont_ || !anyText || texW <= 0 || texH <= 0) {
        if (texture_) texture_->release();
        texture_ = nullptr;
        return;
    }

    // All zero means fully transparent, the background the lines are composited onto.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(texW) * texH * 4, 0);
    const int outline = config_.outlineSize;
    const float lineStep = getLineHeight();
    // Rows are counted from the top of the texture.
    float top = 0.0f;
    switch (vAlignment_) {
        case TextVAlignment::TOP:
            top = 0.0f;
            break;
        case TextVAlignment::CENTER:
            // Negative when the text is taller than the label: height 100 with a block of 140
            // gives -20, cutting equally at top and bottom.
            top = (size.height - blockHeight()) * 0.5f;
            break;
        case TextVAlignment::BOTTOM:
            top = size.height - blockHeight();
            break;
    }
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        if (line.text.empty()) continue;
        float left = 0.0f;
        switch (hAlignment_) {
            case TextHAlignment::LEFT:
                left = 0.0f;
                break;
            case TextHAlignment::CENTER:
                left = (size.width - line.width) * 0.5f;
                break;
            case TextHAlignment::RIGHT:
                left = size.width - line.width;
                break;
        }
        const int x = roundToInt(left, -kFarPx, kFarPx);
        // The row follows from the index in lines_, so skipped empty lines still leave their gap.
        const int y = roundToInt(top + static_cast<float>(i) * lineStep, -kFarPx, kFarPx);
        // The outline goes down first so that the fill covers its inner part.
        if (outlineFont_) {
            // Rendered opaque because composite() applies the colour's alpha; passing it here too
            // would count it twice.
            const SDL_Color c{outlineColor_.r, outlineColor_.g, outlineColor_.b, 255};
            if (SDL_Surface* s =
                    TTF_RenderUTF8_Blended(asFont(outlineFont_), line.text.c_str(), c)) {
                composite(pixels, texW, texH, s, x, y, outlineColor_.a);
                SDL_FreeSurface(s);
            }
        }
        const SDL_Color c{textColor_.r, textColor_.g, textColor_.b, 255};
        if (SDL_Surface* s = TTF_RenderUTF8_Blended(asFont(fillFont_), line.text.c_str(), c)) {
            // The outlined glyphs are larger by the outline on every side, so the fill is moved in
            // by that much to sit centred.
            composite(pixels, texW, texH, s, x + outline, y + outline, textColor_.a);
            SDL_FreeSurface(s);
        }
    }

    // An existing texture is updated in place, so the pointer from getTexture() stays the same
    // while there is text to show.
    if (texture_) {
        texture_->updateRGBA(texW, texH, pixels.data());
    } else if ((texture_ = Texture2D::createWithRGBA(texW, texH, pixels.data()))) {
        // Keeps the texture beyond this call; the destructor and the empty case above release it.
        texture_->retain();
        texture_->setPath("label:" + text_.substr(0, 32));
    }
}

void Label::draw(DrawList& list, const AffineTransform& worldTransform) {
    Texture2D* texture = getTexture();
    if (!texture) return;
    const Size& size = layoutSize_;
    // The texture is the content size rounded up: show exactly one texel per unit. A
    // label past the texture's largest side shows the part the texture holds, its top left.
    const float texW = static_cast<float>(texture->getPixelsWide());
    const float texH = static_cast<float>(texture->getPixelsHigh());
    const float shownW = std::min(size.width, texW);
    const float shownH = std::min(size.height, texH);
    // A width of 100.4 has a texture 101 wide, so u ends at 100.4 / 101 and the text is not
    // stretched.
    const Rect uv(0.0f, 0.0f, shownW / texW, shownH / texH);
    // Y runs upwards in the node, so a clipped texture is placed against the top: height 5000 with
    // 4096 shown starts at y 904. The text colour is already in the pixels; the colour passed is
    // the node's own tint and opacity.
    list.addRect(texture, worldTransform, Rect(0.0f, size.height - shownH, shownW, shownH), uv,
                 Color4B(getDisplayedColor(), getDisplayedOpacity()));
}

}  // namespace engine
