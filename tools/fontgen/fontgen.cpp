// vorna_fontgen: renders the installer's two built-in bitmap fonts with FreeType into
// "BMFX" blobs (version 6, 1 bit per pixel) and writes each as a C++ source holding
// the blob as a string literal; --verify parses blobs and checks every glyph record.
//
//   vorna_fontgen <out dir>            write FontGxArial10.cpp and FontGxArial12b.cpp
//   vorna_fontgen --verify <file>...   check raw blobs or generated sources
//
// Contents: 1. faces  2. rendering  3. atlas packing  4. blob writing
//           5. verification  6. C++ source output and reading  7. main

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// 1. Faces

// An inclusive range of codes.
struct CodeRange {
    int first;
    int last;
};

// The CJK face fills only these blocks: radicals, CJK symbols and punctuation, Hiragana,
// Katakana, Bopomofo, Kanbun, strokes, enclosed CJK letters, CJK compatibility, the unified
// ideographs, compatibility ideographs and forms, and the half- and full-width forms (with the
// Hangul these hold). Its other codes (the Hangul syllables and Jamo, extension A) are left out:
// the syllables and extension A would not fit the atlas.
const CodeRange k_cjkBlocks[] = {
    {0x2E80, 0x2FDF}, {0x3000, 0x312F}, {0x3190, 0x33FF}, {0x4E00, 0x9FFF},
    {0xF900, 0xFAFF}, {0xFE30, 0xFE4F}, {0xFF00, 0xFFEF},
};
// Kana and ideographs must lie whole within the line; the face's tone marks and
// vertical repeat marks reach beyond it and are cut like stacked accents.
const CodeRange k_cjkWhole[] = {{0x3040, 0x30FF}, {0x31F0, 0x31FF}, {0x4E00, 0x9FFF}, {0xF900, 0xFAFF}};

bool InBlocks(std::span<const CodeRange> blocks, int code)
{
    return std::any_of(blocks.begin(), blocks.end(),
                       [code](const CodeRange& r) { return code >= r.first && code <= r.last; });
}

// One face of a font's chain: its file, the face's index within it, the Debian package
// it comes from, the codes it may give (all when `blocks` is empty), its size and the
// codes whose glyphs may lose no ink to the line's edges.
struct FaceFile {
    const char* path;
    int index;
    const char* package;
    std::span<const CodeRange> blocks;
    int size64;    // 1/64 points; 0: the font's
    std::span<const CodeRange> whole;
};

const int k_chainLength = 3;

// One built-in font: an Arial-metric primary face, then faces for the codes the ones
// before lack, the size and the line metrics stored in the blob.
struct FaceSpec {
    const char* symbol;    // array and size names: <symbol>Data, <symbol>Size
    FaceFile chain[k_chainLength];
    int points;
    int lineHeight;
    int charSpacing;
    int lineStep;
    int maxAtlasSide;    // the atlas may be no wider and no taller
};

const int k_dpi = 96;
const int k_firstCode = 32;
const int k_lastCode = 0xFFFD;

// Index 0 of Noto Sans CJK's collections is its Japanese face. The regular font takes it at
// 9 points, the largest whole point size whose ideographs still fit its atlas of 2048 x 2048.
const FaceSpec k_faces[] = {
    {"FontGxArial10",
     {{"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", 0, "fonts-liberation2", {}, 0, {}},
      {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, "fonts-dejavu-core", {}, 0, {}},
      {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 0, "fonts-noto-cjk", k_cjkBlocks, 9 * 64,
       k_cjkWhole}},
     10, 18, 1, 19, 2048},
    {"FontGxArial12b",
     {{"/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf", 0, "fonts-liberation2", {}, 0, {}},
      {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 0, "fonts-dejavu-core", {}, 0, {}},
      {"/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc", 0, "fonts-noto-cjk", k_cjkBlocks, 0,
       k_cjkWhole}},
     12, 21, 1, 22, 4096},
};

// Whether the face may give the code.
bool FaceTakes(const FaceFile& file, int code) { return file.blocks.empty() || InBlocks(file.blocks, code); }

// Codes left out although a face may map them: C1 controls, surrogates, the
// private use area (its glyphs mean something only to the face) and noncharacters.
bool IsExcludedCode(int code)
{
    return (code >= 0x7F && code <= 0x9F) || (code >= 0xD800 && code <= 0xF8FF) ||
           (code >= 0xFDD0 && code <= 0xFDEF);
}

// Family, style and version of a face, for the generated source's comment.
std::string DescribeFace(FT_Face face)
{
    std::string text = std::string(face->family_name ? face->family_name : "?") + " " +
                       (face->style_name ? face->style_name : "?");
    FT_UInt count = FT_Get_Sfnt_Name_Count(face);
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName name;
        if (FT_Get_Sfnt_Name(face, i, &name) != 0 || name.name_id != TT_NAME_ID_VERSION_STRING)
            continue;
        std::string version;
        bool wide = name.platform_id == TT_PLATFORM_MICROSOFT || name.platform_id == TT_PLATFORM_APPLE_UNICODE;
        for (FT_UInt k = wide ? 1 : 0; k < name.string_len; k += wide ? 2 : 1) {
            unsigned char c = name.string[k];
            if (c >= 32 && c < 127)
                version += static_cast<char>(c);
        }
        size_t cut = version.find(';');
        if (cut != std::string::npos)
            version.resize(cut);
        if (!version.empty())
            return text + ", " + version;
    }
    return text;
}

// ---------------------------------------------------------------------------
// 2. Rendering

// One glyph as it goes into the atlas: a cell of width x height pixels whose top
// lies yOffset rows below the line's top, its pixels row by row (0 or 1).
struct Glyph {
    int code = 0;
    int width = 0;
    int height = 0;
    int yOffset = 0;
    std::vector<uint8_t> ink;
    int x = 0;    // atlas position of the cell's first pixel
    int y = 0;
    bool cut = false;    // ink above the line's top or below its last row was dropped
};

// Renders one glyph of `face` in monochrome and cuts it to the line: rows above the
// line's top or below its last row are dropped. The cell is the pen advance less the
// character spacing, widened where the ink is wider, and moved by as little as
// possible to hold all the ink, so that cell + spacing keeps the face's advance.
bool RenderGlyph(FT_Face face, FT_UInt index, const FaceSpec& spec, int baseline, Glyph& glyph)
{
    if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_MONO) != 0)
        return false;
    FT_GlyphSlot slot = face->glyph;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0)
        return false;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO || bitmap.pitch < 0)
        return false;

    auto inkAt = [&](int row, int col) {
        return (bitmap.buffer[row * bitmap.pitch + (col >> 3)] & (0x80 >> (col & 7))) != 0;
    };
    int minX = 1 << 20, maxX = -(1 << 20), minY = 1 << 20, maxY = -(1 << 20);
    for (int row = 0; row < static_cast<int>(bitmap.rows); ++row) {
        int y = baseline - slot->bitmap_top + row;
        for (int col = 0; col < static_cast<int>(bitmap.width); ++col) {
            if (!inkAt(row, col))
                continue;
            if (y < 0 || y >= spec.lineHeight) {
                glyph.cut = true;
                continue;
            }
            int x = slot->bitmap_left + col;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }

    int advance = static_cast<int>((slot->advance.x + 32) >> 6);
    int width = std::max(1, advance - spec.charSpacing);
    if (minX > maxX) {    // no ink: a blank cell one row high
        glyph.width = width;
        glyph.height = 1;
        glyph.yOffset = 0;
        glyph.ink.assign(static_cast<size_t>(width), 0);
        return true;
    }
    width = std::max(width, maxX - minX + 1);
    int left = std::max(maxX + 1 - width, std::min(0, minX));
    glyph.width = width;
    glyph.height = maxY - minY + 1;
    glyph.yOffset = minY;
    glyph.ink.assign(static_cast<size_t>(glyph.width * glyph.height), 0);
    for (int row = 0; row < static_cast<int>(bitmap.rows); ++row) {
        int y = baseline - slot->bitmap_top + row;
        if (y < minY || y > maxY)
            continue;
        for (int col = 0; col < static_cast<int>(bitmap.width); ++col) {
            if (inkAt(row, col))
                glyph.ink[static_cast<size_t>((y - minY) * width + slot->bitmap_left + col - left)] = 1;
        }
    }
    return true;
}

// Owns the FreeType library and the faces of one font's chain for the length of a run.
class FaceSet {
public:
    ~FaceSet()
    {
        for (FT_Face face : faces_)
            if (face)
                FT_Done_Face(face);
        if (library_)
            FT_Done_FreeType(library_);
    }

    bool Open(const FaceSpec& spec)
    {
        if (FT_Init_FreeType(&library_) != 0) {
            std::fprintf(stderr, "vorna_fontgen: FreeType does not start\n");
            return false;
        }
        for (const FaceFile& file : spec.chain) {
            if (!OpenFace(file, spec.points, faces_[&file - spec.chain]))
                return false;
        }
        return true;
    }

    FT_Library library() const { return library_; }
    FT_Face face(int link) const { return faces_[link]; }
    FT_Face primary() const { return faces_[0]; }

private:
    bool OpenFace(const FaceFile& file, int points, FT_Face& face)
    {
        if (FT_New_Face(library_, file.path, file.index, &face) != 0) {
            face = nullptr;
            std::fprintf(stderr, "vorna_fontgen: cannot open face %d of %s (Debian package %s)\n", file.index,
                         file.path, file.package);
            return false;
        }
        if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0 ||
            FT_Set_Char_Size(face, 0, file.size64 ? file.size64 : points * 64, k_dpi, k_dpi) != 0) {
            std::fprintf(stderr, "vorna_fontgen: %s has no Unicode map or cannot be sized\n", file.path);
            return false;
        }
        return true;
    }

    FT_Library library_ = nullptr;
    FT_Face faces_[k_chainLength] = {};
};

// The baseline's row within the line: the primary face's ascender and descender,
// centred in the line height.
int Baseline(FT_Face face, int lineHeight)
{
    double ascender = FT_MulFix(face->ascender, face->size->metrics.y_scale) / 64.0;
    double descender = -FT_MulFix(face->descender, face->size->metrics.y_scale) / 64.0;
    return static_cast<int>(std::lround(ascender + (lineHeight - ascender - descender) / 2.0));
}

// Renders every code from 32 to U+FFFD that a face of the chain gives, in code order:
// each from the first face that may give it and maps it.
bool RenderFont(const FaceSet& faces, const FaceSpec& spec, std::vector<Glyph>& glyphs)
{
    int baseline = Baseline(faces.primary(), spec.lineHeight);
    for (int code = k_firstCode; code <= k_lastCode; ++code) {
        if (IsExcludedCode(code))
            continue;
        FT_Face face = nullptr;
        FT_UInt index = 0;
        int link = 0;
        for (; link < k_chainLength; ++link) {
            if (!FaceTakes(spec.chain[link], code))
                continue;
            face = faces.face(link);
            index = FT_Get_Char_Index(face, static_cast<FT_ULong>(code));
            if (index != 0)
                break;
        }
        if (index == 0)
            continue;
        Glyph glyph;
        glyph.code = code;
        if (!RenderGlyph(face, index, spec, baseline, glyph)) {
            std::fprintf(stderr, "vorna_fontgen: %s: code U+%04X does not render\n", spec.symbol, code);
            return false;
        }
        if (glyph.cut && InBlocks(spec.chain[link].whole, code)) {
            std::fprintf(stderr, "vorna_fontgen: %s: code U+%04X does not fit the line\n", spec.symbol, code);
            return false;
        }
        glyphs.push_back(std::move(glyph));
    }
    return true;
}

// ---------------------------------------------------------------------------
// 3. Atlas packing

// Shelf packing, tallest cells first, one empty pixel between cells and between
// shelves. Returns the atlas height for the given width.
int PackShelves(std::vector<Glyph>& glyphs, const std::vector<size_t>& order, int atlasWidth)
{
    int x = 0, y = 0, shelfHeight = 0;
    for (size_t i : order) {
        Glyph& glyph = glyphs[i];
        if (x > 0 && x + glyph.width > atlasWidth) {
            y += shelfHeight + 1;
            x = 0;
            shelfHeight = 0;
        }
        glyph.x = x;
        glyph.y = y;
        x += glyph.width + 1;
        shelfHeight = std::max(shelfHeight, glyph.height);
    }
    return y + shelfHeight;
}

// Fits the atlas to the glyphs: the narrowest power-of-two width whose packing is no
// taller than it is wide, and exactly as many rows as the packing uses.
bool PackAtlas(std::vector<Glyph>& glyphs, int maxSide, int& atlasWidth, int& atlasHeight)
{
    std::vector<size_t> order(glyphs.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (glyphs[a].height != glyphs[b].height)
            return glyphs[a].height > glyphs[b].height;
        return glyphs[a].width > glyphs[b].width;
    });
    int widest = 1;
    for (const Glyph& glyph : glyphs)
        widest = std::max(widest, glyph.width);
    for (atlasWidth = 64; atlasWidth <= maxSide; atlasWidth *= 2) {
        if (atlasWidth < widest)
            continue;
        atlasHeight = PackShelves(glyphs, order, atlasWidth);
        if (atlasHeight <= atlasWidth)
            return true;
    }
    std::fprintf(stderr, "vorna_fontgen: the glyphs do not fit an atlas of %d x %d\n", maxSide, maxSide);
    return false;
}

// ---------------------------------------------------------------------------
// 4. Blob writing

void PutU8(std::vector<uint8_t>& out, unsigned value) { out.push_back(static_cast<uint8_t>(value)); }

void PutU16(std::vector<uint8_t>& out, unsigned value)
{
    PutU8(out, value & 0xFF);
    PutU8(out, (value >> 8) & 0xFF);
}

void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    PutU16(out, value & 0xFFFF);
    PutU16(out, value >> 16);
}

// Serialises the packed font: header, pixels stored up to the last pixel of the last
// cell, 8 pixels a byte from the least significant bit, then the records by code.
std::vector<uint8_t> WriteBlob(const FaceSpec& spec, const std::vector<Glyph>& glyphs, int atlasWidth,
                               int atlasHeight)
{
    uint32_t stored = 0;
    for (const Glyph& glyph : glyphs) {
        uint32_t last = static_cast<uint32_t>(glyph.y + glyph.height - 1) * static_cast<uint32_t>(atlasWidth) +
                        static_cast<uint32_t>(glyph.x + glyph.width - 1);
        stored = std::max(stored, last + 1);
    }
    std::vector<uint8_t> bits((stored + 7) / 8, 0);
    for (const Glyph& glyph : glyphs) {
        for (int row = 0; row < glyph.height; ++row) {
            for (int col = 0; col < glyph.width; ++col) {
                if (!glyph.ink[static_cast<size_t>(row * glyph.width + col)])
                    continue;
                uint32_t p = static_cast<uint32_t>(glyph.y + row) * static_cast<uint32_t>(atlasWidth) +
                             static_cast<uint32_t>(glyph.x + col);
                bits[p >> 3] |= static_cast<uint8_t>(1u << (p & 7));
            }
        }
    }

    std::vector<uint8_t> out = {'B', 'M', 'F', 'X'};
    PutU32(out, 6);
    PutU32(out, static_cast<uint32_t>(atlasWidth));
    PutU32(out, static_cast<uint32_t>(atlasHeight));
    PutU8(out, 1);
    PutU32(out, static_cast<uint32_t>(spec.lineHeight));
    PutU32(out, static_cast<uint32_t>(spec.charSpacing));
    PutU32(out, static_cast<uint32_t>(spec.lineStep));
    PutU32(out, 0);
    PutU32(out, stored);
    out.insert(out.end(), bits.begin(), bits.end());
    PutU16(out, static_cast<unsigned>(glyphs.size()));
    for (const Glyph& glyph : glyphs) {
        PutU16(out, static_cast<unsigned>(glyph.code));
        PutU16(out, static_cast<unsigned>(glyph.x));
        PutU16(out, static_cast<unsigned>(glyph.y));
        PutU16(out, static_cast<unsigned>(glyph.x + glyph.width - 1));
        PutU16(out, static_cast<unsigned>(glyph.y + glyph.height - 1));
        PutU16(out, static_cast<unsigned>(glyph.yOffset));
    }
    return out;
}

// ---------------------------------------------------------------------------
// 5. Verification

// A bounded little-endian reader over a blob; every read fails past its end.
class BlobReader {
public:
    BlobReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool Skip(size_t count)
    {
        if (count > size_ - pos_)
            return false;
        pos_ += count;
        return true;
    }
    bool Bytes(size_t count, const uint8_t*& bytes)
    {
        bytes = data_ + pos_;
        return Skip(count);
    }
    bool U8(uint32_t& value) { return Read(1, value); }
    bool U16(uint32_t& value) { return Read(2, value); }
    bool U32(uint32_t& value) { return Read(4, value); }
    bool F32(float& value)
    {
        uint32_t raw;
        if (!U32(raw))
            return false;
        std::memcpy(&value, &raw, sizeof value);
        return true;
    }
    size_t remaining() const { return size_ - pos_; }

private:
    bool Read(size_t count, uint32_t& value)
    {
        if (count > size_ - pos_)
            return false;
        value = 0;
        for (size_t i = 0; i < count; ++i)
            value |= static_cast<uint32_t>(data_[pos_ + i]) << (8 * i);
        pos_ += count;
        return true;
    }

    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// One glyph record as a reader sees it.
struct GlyphRecord {
    uint32_t code = 0;
    float uFirst = 0, vFirst = 0, uLast = 0, vLast = 0;
    int32_t width = 0, height = 0, yOffset = 0;
    bool valid = false;    // passed every check of its own
};

// What a blob holds, decoded: the header, the atlas alpha (texW x texH bytes) and the records.
struct ParsedFont {
    uint32_t version = 0, texW = 0, texH = 0;
    uint32_t lineHeight = 0, charSpacing = 0, lineStep = 0;
    uint32_t pixelFormat = 0;    // 0 ARGB, 1/2/3 packed, 255 alpha bytes (versions 3 and 4)
    uint32_t stored = 0;
    std::vector<uint8_t> alpha;
    std::vector<GlyphRecord> glyphs;
};

// Counts and prints the faults of one blob; prints only the first few.
class FaultLog {
public:
    explicit FaultLog(const char* name) : name_(name) {}
    __attribute__((format(printf, 2, 3))) void Add(const char* format, ...)
    {
        if (++count_ > 20)
            return;
        std::fprintf(stderr, "%s: ", name_);
        va_list args;
        va_start(args, format);
        std::vfprintf(stderr, format, args);
        va_end(args);
        std::fputc('\n', stderr);
    }
    int count() const { return count_; }

private:
    const char* name_;
    int count_ = 0;
};

bool ReadPixels(BlobReader& in, ParsedFont& font, FaultLog& faults)
{
    size_t total = static_cast<size_t>(font.texW) * font.texH;
    font.alpha.assign(total, 0);
    const uint8_t* block = nullptr;
    if (font.version <= 4) {
        size_t bytesPerPixel = font.pixelFormat == 0 ? 4 : 1;
        if (!in.Bytes(total * bytesPerPixel, block)) {
            faults.Add("pixel block of %zu bytes runs past the end", total * bytesPerPixel);
            return false;
        }
        for (size_t p = 0; p < total; ++p)
            font.alpha[p] = bytesPerPixel == 4 ? block[p * 4 + 3] : block[p];
        return true;
    }
    if (font.stored > total) {
        faults.Add("%u pixels stored, more than the atlas's %zu", font.stored, total);
        return false;
    }
    static const unsigned k_bits[4] = {32, 1, 2, 4};
    if (font.pixelFormat > 3 || font.stored == 0)
        return true;
    unsigned bits = k_bits[font.pixelFormat];
    size_t bytes = (static_cast<size_t>(font.stored) * bits + 7) / 8;
    if (!in.Bytes(bytes, block)) {
        faults.Add("pixel block of %zu bytes runs past the end", bytes);
        return false;
    }
    for (size_t p = 0; p < font.stored; ++p) {
        if (bits == 32) {
            font.alpha[p] = block[p * 4 + 3];
            continue;
        }
        size_t bit = p * bits;
        unsigned value = (block[bit >> 3] >> (bit & 7)) & ((1u << bits) - 1);
        font.alpha[p] = static_cast<uint8_t>(bits == 1 ? value * 255 : bits == 2 ? value * 0x55 : value * 0x11);
    }
    size_t usedBits = static_cast<size_t>(font.stored) * bits;
    if (bits < 8 && (usedBits & 7) != 0 && (block[bytes - 1] >> (usedBits & 7)) != 0)
        faults.Add("unused bits of the last pixel byte are not 0");
    return true;
}

// A record's rectangle in atlas texels, from its texel-centre coordinates.
void RecordRect(const ParsedFont& font, const GlyphRecord& g, double& x0, double& y0, double& x1, double& y1)
{
    x0 = g.uFirst * static_cast<double>(font.texW) - 0.5;
    y0 = g.vFirst * static_cast<double>(font.texH) - 0.5;
    x1 = g.uLast * static_cast<double>(font.texW) - 0.5;
    y1 = g.vLast * static_cast<double>(font.texH) - 0.5;
}

bool CheckRecord(const ParsedFont& font, const GlyphRecord& g, FaultLog& faults)
{
    if (!std::isfinite(g.uFirst) || !std::isfinite(g.vFirst) || !std::isfinite(g.uLast) || !std::isfinite(g.vLast)) {
        faults.Add("glyph U+%04X: coordinates are not finite", g.code);
        return false;
    }
    int before = faults.count();
    if (g.uLast < g.uFirst || g.vLast < g.vFirst)
        faults.Add("glyph U+%04X: rectangle runs backwards", g.code);
    double x0, y0, x1, y1;
    RecordRect(font, g, x0, y0, x1, y1);
    const double slack = 1e-3;
    if (x0 < -slack || y0 < -slack || x1 > font.texW - 1 + slack || y1 > font.texH - 1 + slack)
        faults.Add("glyph U+%04X: rectangle leaves the atlas", g.code);
    if (g.width < 0 || g.height < 0 || g.width > static_cast<int32_t>(font.texW) ||
        g.height > static_cast<int32_t>(font.texH))
        faults.Add("glyph U+%04X: size %d x %d does not fit the atlas", g.code, g.width, g.height);
    else if (x0 + g.width > font.texW + slack || y0 + g.height > font.texH + slack)
        faults.Add("glyph U+%04X: %d x %d from its first texel leaves the atlas", g.code, g.width, g.height);
    if (g.yOffset < 0)
        faults.Add("glyph U+%04X: negative offset %d", g.code, g.yOffset);
    return faults.count() == before;
}

bool ReadRecords(BlobReader& in, ParsedFont& font, FaultLog& faults)
{
    uint32_t count = 0;
    if (font.version <= 4 ? !in.U32(count) : !in.U16(count)) {
        faults.Add("glyph count runs past the end");
        return false;
    }
    if (count > 65536) {
        faults.Add("glyph count %u is above 65536", count);
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        GlyphRecord g;
        bool ok;
        if (font.version <= 4) {
            uint32_t yOffset = 0, width = 0, height = 0;
            ok = in.U32(g.code) && in.F32(g.uFirst) && in.F32(g.vFirst) && in.F32(g.uLast) && in.F32(g.vLast) &&
                 in.U32(yOffset) && in.U32(width) && in.U32(height) && (font.version == 3 || in.Skip(16));
            g.yOffset = static_cast<int32_t>(yOffset);
            g.width = static_cast<int32_t>(width);
            g.height = static_cast<int32_t>(height);
        } else {
            uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0, yOffset = 0;
            ok = in.U16(g.code) && in.U16(x0) && in.U16(y0) && in.U16(x1) && in.U16(y1) && in.U16(yOffset);
            if (ok && (x1 < x0 || y1 < y0))
                faults.Add("glyph U+%04X: rectangle (%u, %u)-(%u, %u) runs backwards", g.code, x0, y0, x1, y1);
            g.uFirst = static_cast<float>((x0 + 0.5) / font.texW);
            g.vFirst = static_cast<float>((y0 + 0.5) / font.texH);
            g.uLast = static_cast<float>((x1 + 0.5) / font.texW);
            g.vLast = static_cast<float>((y1 + 0.5) / font.texH);
            g.width = static_cast<int32_t>(x1) - static_cast<int32_t>(x0) + 1;
            g.height = static_cast<int32_t>(y1) - static_cast<int32_t>(y0) + 1;
            g.yOffset = static_cast<int32_t>(yOffset);
        }
        if (!ok) {
            faults.Add("glyph record %u of %u runs past the end", i, count);
            return false;
        }
        if (g.code > 0xFFFF)
            faults.Add("glyph code %u is above 0xFFFF", g.code);
        g.valid = CheckRecord(font, g, faults);
        font.glyphs.push_back(g);
    }
    return true;
}

// Parses a blob of any version from 3 to 6 and checks it as the font reader will,
// and more strictly: every record fits the atlas, no code twice, '?' and U+FFFD
// exist and have ink, and nothing follows the last record.
bool ParseBlob(const uint8_t* data, size_t size, const char* name, ParsedFont& font)
{
    FaultLog faults(name);
    BlobReader in(data, size);
    const uint8_t* magic = nullptr;
    if (!in.Bytes(4, magic) || std::memcmp(magic, "BMFX", 4) != 0) {
        faults.Add("no \"BMFX\" magic");
        return false;
    }
    if (!in.U32(font.version) || !in.U32(font.texW) || !in.U32(font.texH)) {
        faults.Add("header runs past the end");
        return false;
    }
    if (font.version < 3 || font.version > 6 || font.texW < 1 || font.texW > 4096 || font.texH < 1 ||
        font.texH > 4096) {
        faults.Add("version %u or atlas %u x %u out of range", font.version, font.texW, font.texH);
        return false;
    }
    bool header;
    if (font.version <= 4) {
        uint32_t flags = 0;
        header = in.U32(flags) && in.U32(font.lineHeight) && in.U32(font.charSpacing) && in.U32(font.lineStep);
        font.pixelFormat = (flags & 1) ? 0 : 255;
        font.stored = font.texW * font.texH;
    } else {
        uint32_t unused = 0;
        header = in.U8(font.pixelFormat) && in.U32(font.lineHeight) && in.U32(font.charSpacing) &&
                 in.U32(font.lineStep) && (font.version == 5 || in.U32(unused)) && in.U32(font.stored);
    }
    if (!header) {
        faults.Add("header runs past the end");
        return false;
    }
    if (!ReadPixels(in, font, faults) || !ReadRecords(in, font, faults))
        return false;
    if (in.remaining() != 0)
        faults.Add("%zu bytes follow the last glyph record", in.remaining());

    std::vector<uint8_t> seen(65536, 0);
    for (const GlyphRecord& g : font.glyphs) {
        if (g.code > 0xFFFF)
            continue;
        if (seen[g.code])
            faults.Add("glyph U+%04X appears twice", g.code);
        seen[g.code] = 1;
    }
    for (uint32_t required : {0x3Fu, 0xFFFDu}) {
        auto found = std::find_if(font.glyphs.begin(), font.glyphs.end(),
                                  [&](const GlyphRecord& g) { return g.code == required; });
        if (found == font.glyphs.end()) {
            faults.Add("glyph U+%04X is missing", required);
            continue;
        }
        if (!found->valid)
            continue;
        double x0, y0, x1, y1;
        RecordRect(font, *found, x0, y0, x1, y1);
        bool ink = false;
        for (long y = std::lround(y0); y <= std::lround(y1) && y < static_cast<long>(font.texH); ++y)
            for (long x = std::lround(x0); x <= std::lround(x1) && x < static_cast<long>(font.texW); ++x)
                ink = ink || (x >= 0 && y >= 0 && font.alpha[static_cast<size_t>(y) * font.texW + x] != 0);
        if (!ink)
            faults.Add("glyph U+%04X has no ink", required);
    }
    return faults.count() == 0;
}

void PrintSummary(const char* name, const ParsedFont& font, size_t size)
{
    std::printf("%s: version %u, atlas %u x %u, pixel format %u, %u pixels stored, lineHeight %u, "
                "charSpacing %u, lineStep %u, %zu glyphs, %zu bytes\n",
                name, font.version, font.texW, font.texH, font.pixelFormat, font.stored, font.lineHeight,
                font.charSpacing, font.lineStep, font.glyphs.size(), size);
}

// Checks that the blob reads back as the rendered glyphs, pixel for pixel.
bool MatchesGlyphs(const ParsedFont& font, const std::vector<Glyph>& glyphs, const FaceSpec& spec)
{
    if (font.glyphs.size() != glyphs.size() || font.lineHeight != static_cast<uint32_t>(spec.lineHeight) ||
        font.charSpacing != static_cast<uint32_t>(spec.charSpacing) ||
        font.lineStep != static_cast<uint32_t>(spec.lineStep))
        return false;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const Glyph& glyph = glyphs[i];
        const GlyphRecord& record = font.glyphs[i];
        if (record.code != static_cast<uint32_t>(glyph.code) || record.width != glyph.width ||
            record.height != glyph.height || record.yOffset != glyph.yOffset ||
            glyph.yOffset + glyph.height > spec.lineHeight)
            return false;
        for (int row = 0; row < glyph.height; ++row)
            for (int col = 0; col < glyph.width; ++col) {
                size_t p = static_cast<size_t>(glyph.y + row) * font.texW + static_cast<size_t>(glyph.x + col);
                if ((font.alpha[p] != 0) != (glyph.ink[static_cast<size_t>(row * glyph.width + col)] != 0))
                    return false;
            }
    }
    return true;
}

// ---------------------------------------------------------------------------
// 6. C++ source output and reading

// The blob as adjacent string literals of about 100 characters a line: printable
// characters as they are, the others as octal escapes, three digits long where a digit
// follows. A literal compiles far faster than a list of a million numbers. The array holds
// the literal's terminating zero after the blob; the size counts the blob alone.
std::string BlobLiterals(const std::vector<uint8_t>& blob)
{
    std::string text = "    \"";
    size_t lineStart = 0;
    for (size_t i = 0; i < blob.size(); ++i) {
        unsigned c = blob[i];
        bool plain = c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '?';
        if (plain) {
            text += static_cast<char>(c);
        } else {
            bool digitNext = i + 1 < blob.size() && blob[i + 1] >= '0' && blob[i + 1] <= '9';
            char escape[8];
            std::snprintf(escape, sizeof escape, digitNext ? "\\%03o" : "\\%o", c);
            text += escape;
        }
        if (text.size() - lineStart >= 100 && i + 1 < blob.size()) {
            text += "\"\n    \"";
            lineStart = text.size() - 5;
        }
    }
    return text + "\"";
}

bool WriteSource(const std::string& path, const FaceSpec& spec, const std::string& origin,
                 const std::vector<uint8_t>& blob, const ParsedFont& font)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "vorna_fontgen: cannot write %s\n", path.c_str());
        return false;
    }
    std::fprintf(file,
                 "// Generated by vorna_fontgen (tools/fontgen/regenerate.sh); do not edit.\n"
                 "// %s\n"
                 "// \"BMFX\" version 6, 1 bit per pixel: atlas %u x %u, %zu glyphs, lineHeight %d,\n"
                 "// charSpacing %d, lineStep %d.\n"
                 "#include \"k_Shared_Class/system/WndGx/Draw/Fonts/BuiltinFonts.h\"\n\n"
                 "const unsigned char %sData[%zu] =\n",
                 origin.c_str(), font.texW, font.texH, font.glyphs.size(), spec.lineHeight, spec.charSpacing,
                 spec.lineStep, spec.symbol, blob.size() + 1);
    std::string literals = BlobLiterals(blob);
    std::fwrite(literals.data(), 1, literals.size(), file);
    std::fprintf(file, ";\n\nconst unsigned %sSize = %zu;\n", spec.symbol, blob.size());
    bool ok = std::ferror(file) == 0;
    ok = std::fclose(file) == 0 && ok;
    if (!ok)
        std::fprintf(stderr, "vorna_fontgen: writing %s failed\n", path.c_str());
    return ok;
}

bool ReadFile(const char* path, std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path, "rb");
    if (!file) {
        std::fprintf(stderr, "%s: cannot open\n", path);
        return false;
    }
    uint8_t buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    bool ok = std::ferror(file) == 0;
    std::fclose(file);
    if (!ok)
        std::fprintf(stderr, "%s: read error\n", path);
    return ok;
}

// Takes the blob back out of a generated source: "Data[<n + 1>] =", string literals that
// spell n bytes (the escapes BlobLiterals writes, and the other simple ones), ";", and
// "Size = <n>;".
bool ExtractArray(const std::vector<uint8_t>& text, const char* path, std::vector<uint8_t>& blob)
{
    std::string source(text.begin(), text.end());
    size_t at = source.find("Data[");
    unsigned long declared = 0;
    int used = 0;
    if (at == std::string::npos || std::sscanf(source.c_str() + at, "Data[%lu] =%n", &declared, &used) != 1 ||
        used == 0) {
        std::fprintf(stderr, "%s: no blob array\n", path);
        return false;
    }
    const char* p = source.c_str() + at + used;
    for (;;) {
        while (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')
            ++p;
        if (*p == ';')
            break;
        if (*p != '"') {
            std::fprintf(stderr, "%s: unexpected text in the blob at byte %zu\n", path, blob.size());
            return false;
        }
        for (++p; *p != '"'; ++p) {
            if (*p == '\0' || *p == '\n') {
                std::fprintf(stderr, "%s: unterminated literal at byte %zu\n", path, blob.size());
                return false;
            }
            if (*p != '\\') {
                blob.push_back(static_cast<uint8_t>(*p));
                continue;
            }
            ++p;
            if (*p >= '0' && *p <= '7') {
                unsigned value = 0;
                for (int digits = 0; digits < 3 && *p >= '0' && *p <= '7'; ++digits, ++p)
                    value = value * 8 + static_cast<unsigned>(*p - '0');
                --p;
                if (value > 0xFF) {
                    std::fprintf(stderr, "%s: escape above 0xFF at byte %zu\n", path, blob.size());
                    return false;
                }
                blob.push_back(static_cast<uint8_t>(value));
            } else if (*p == '"' || *p == '\\' || *p == '?' || *p == '\'') {
                blob.push_back(static_cast<uint8_t>(*p));
            } else {
                std::fprintf(stderr, "%s: unknown escape at byte %zu\n", path, blob.size());
                return false;
            }
        }
        ++p;
    }
    unsigned long sized = 0;
    size_t sizeAt = source.find("Size = ", static_cast<size_t>(p - source.c_str()));
    if (sizeAt == std::string::npos || std::sscanf(source.c_str() + sizeAt, "Size = %lu;", &sized) != 1) {
        std::fprintf(stderr, "%s: no blob size\n", path);
        return false;
    }
    if (blob.size() + 1 != declared || blob.size() != sized) {
        std::fprintf(stderr, "%s: array of %lu bytes and size %lu, but the literals hold %zu bytes\n", path,
                     declared, sized, blob.size());
        return false;
    }
    return true;
}

int Verify(int count, char** paths)
{
    int failures = 0;
    for (int i = 0; i < count; ++i) {
        std::vector<uint8_t> bytes, blob;
        bool ok = ReadFile(paths[i], bytes);
        if (ok && bytes.size() >= 4 && std::memcmp(bytes.data(), "BMFX", 4) == 0)
            blob.swap(bytes);
        else if (ok)
            ok = ExtractArray(bytes, paths[i], blob);
        ParsedFont font;
        ok = ok && ParseBlob(blob.data(), blob.size(), paths[i], font);
        if (ok)
            PrintSummary(paths[i], font, blob.size());
        else
            std::fprintf(stderr, "%s: FAILED\n", paths[i]);
        failures += ok ? 0 : 1;
    }
    return failures == 0 ? 0 : 1;
}

// ---------------------------------------------------------------------------
// 7. main

bool Generate(const FaceSpec& spec, const std::string& outDir)
{
    FaceSet faces;
    if (!faces.Open(spec))
        return false;
    std::vector<Glyph> glyphs;
    int atlasWidth = 0, atlasHeight = 0;
    if (!RenderFont(faces, spec, glyphs) || !PackAtlas(glyphs, spec.maxAtlasSide, atlasWidth, atlasHeight))
        return false;
    std::vector<uint8_t> blob = WriteBlob(spec, glyphs, atlasWidth, atlasHeight);

    ParsedFont font;
    if (!ParseBlob(blob.data(), blob.size(), spec.symbol, font) || !MatchesGlyphs(font, glyphs, spec)) {
        std::fprintf(stderr, "vorna_fontgen: %s does not read back as rendered\n", spec.symbol);
        return false;
    }

    FT_Int major = 0, minor = 0, patch = 0;
    FT_Library_Version(faces.library(), &major, &minor, &patch);
    std::string faceNames;
    for (int link = 0; link < k_chainLength; ++link)
        faceNames += (link == 0 ? "" : link + 1 == k_chainLength ? " and " : ", ") + DescribeFace(faces.face(link));
    char origin[768];
    std::snprintf(origin, sizeof origin, "%s, %d points at %d dpi, FreeType %d.%d.%d, monochrome.",
                  faceNames.c_str(), spec.points, k_dpi, major, minor, patch);
    std::string path = outDir + "/" + spec.symbol + ".cpp";
    if (!WriteSource(path, spec, origin, blob, font))
        return false;
    PrintSummary(path.c_str(), font, blob.size());
    return true;
}

int Usage()
{
    std::fprintf(stderr, "usage: vorna_fontgen <out dir>\n"
                         "       vorna_fontgen --verify <blob or generated source>...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--verify") == 0)
        return Verify(argc - 2, argv + 2);
    if (argc != 2 || argv[1][0] == '-')
        return Usage();
    for (const FaceSpec& spec : k_faces) {
        if (!Generate(spec, argv[1]))
            return 1;
    }
    return 0;
}
