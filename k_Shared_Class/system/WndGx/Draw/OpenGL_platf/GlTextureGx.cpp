/*
 * Turns ARGB words, packed coverage or a PNG file into one OpenGL texture. CreateFromFile decodes
 * to words and passes them to Create32bitARGB; CreateCoverage does so only where swizzles are
 * lacking and otherwise uploads in bands. The uploads go through Upload, which builds the picture
 * under a fresh name and hands it to Adopt only after success, so a failure leaves the old picture
 * in place. Destroy and Adopt delete a held name only while its context reports itself current.
 */
#include "k_Shared_Class/system/WndGx/Draw/OpenGL_platf/GlTextureGx.h"

#include <lodepng.h>
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "k_Shared_Class/_KTL_/Data_Structures/Utf8.h"
#include "k_Shared_Class/system/WndGx/Draw/Coverage.h"

namespace {

// Scratch memory aimed at for one band; a single row, or row of blocks, larger than this still
// goes up whole.
constexpr unsigned kBandBytes = 256 * 1024;

// The whole content of a regular, non-empty file in a malloc'd buffer; null on any failure.
unsigned char* ReadWholeFile(const wchar_t* path, size_t& size) {
  size = 0;
  const Utf8 utf8(path);
  FILE* f = std::fopen(utf8.text, "rb");
  if (!f) return nullptr;
  struct stat st;
  if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
    std::fclose(f);
    return nullptr;
  }
  const size_t want = static_cast<size_t>(st.st_size);
  unsigned char* data = static_cast<unsigned char*>(std::malloc(want));
  // A failed malloc counts as 0 bytes read, which differs from want (above 0 here), so one check
  // covers both failures.
  const size_t got = data ? std::fread(data, 1, want, f) : 0;
  std::fclose(f);
  if (got != want) {
    std::free(data);
    return nullptr;
  }
  size = want;
  return data;
}

// Largest texture side accepted for a file: the context's limit, at most kMaxFileSide.
unsigned FileSideLimit() {
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  // A limit of 0 makes CreateFromFile refuse the picture whatever its size.
  if (maxSize <= 0) return 0;
  const unsigned limit = static_cast<unsigned>(maxSize);
  // A context limit of 16384 gives 8192, one of 4096 gives 4096.
  return limit < GlTextureGx::kMaxFileSide ? limit : GlTextureGx::kMaxFileSide;
}

}  // namespace

GlTextureGx::~GlTextureGx() { Destroy(); }

template <class Fill>
bool GlTextureGx::Upload(unsigned w, unsigned h, const GLint* swizzle, const Fill& fill) {
  if (w > static_cast<unsigned>(INT_MAX) || h > static_cast<unsigned>(INT_MAX)) return false;
  GLDrainErrors();  // earlier errors are not this upload's
  context.Capture();
  GLuint fresh = 0;
  glGenTextures(1, &fresh);
  if (fresh == 0) return false;
  glBindTexture(GL_TEXTURE_2D, fresh);
  // Saved and put back because the unpack alignment is context state that other uploads may rely
  // on.
  GLint alignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);  // rows of single bytes are not padded
  const bool ok = fill();
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  if (swizzle) glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  // GLDrainErrors stands first so that it also runs when fill failed, leaving no errors queued for
  // later calls.
  if (GLDrainErrors() || !ok) {
    glDeleteTextures(1, &fresh);
    return false;
  }
  Adopt(fresh, static_cast<int>(w), static_cast<int>(h));
  return true;
}

bool GlTextureGx::Create32bitARGB(unsigned w, unsigned h, const unsigned* pixels) {
  return Upload(w, h, nullptr, [&] {
    // On a little-endian machine the word 0xAARRGGBB lies in memory as B, G, R, A, which is what
    // GL_BGRA with bytes reads.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(w), static_cast<GLsizei>(h), 0, GL_BGRA,
                 GL_UNSIGNED_BYTE, pixels);
    return true;
  });
}

bool GlTextureGx::CreateCoverage(unsigned w, unsigned h, const unsigned char* packed, unsigned bits) {
  if (!coverage::ValidBits(bits) || w > static_cast<unsigned>(INT_MAX) || h > static_cast<unsigned>(INT_MAX))
    return false;
  // Widened first, as the product of the two sides can exceed 32 bits.
  const u64 count = static_cast<u64>(w) * h;
  if (!(GLEW_VERSION_3_3 || GLEW_ARB_texture_swizzle)) {
    // No swizzle: white words with the alphas.
    unsigned* words = static_cast<unsigned*>(std::malloc(static_cast<size_t>(count) * sizeof(unsigned)));
    if (!words) return false;
    // Alpha 0x80 gives the word 0x80FFFFFF.
    for (u64 i = 0; i < count; ++i) words[i] = (coverage::Alpha(packed, bits, i) << 24) | 0x00FFFFFFu;
    const bool ok = Create32bitARGB(w, h, words);
    std::free(words);
    return ok;
  }
  static const GLint kWhiteWithAlpha[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
  if (coverage::Bc4Exact(bits))
    // Half a byte a texel, exactly the same alphas.
    return Upload(w, h, kWhiteWithAlpha, [&] {
      const u64 total = coverage::Bc4Bytes(w, h);
      if (total > static_cast<u64>(INT_MAX)) return false;
      glCompressedTexImage2D(GL_TEXTURE_2D, 0, GL_COMPRESSED_RED_RGTC1, static_cast<GLsizei>(w),
                             static_cast<GLsizei>(h), 0, static_cast<GLsizei>(total), nullptr);
      if (w == 0 || h == 0) return true;
      // Bands of whole block rows, about 256 KB.
      const u64 rowBytes = coverage::Bc4Bytes(w, 4);
      // Counted in fours because a compressed update must start on a block row. For w = 1024 a
      // block row takes 256 * 8 = 2048 bytes, so 128 of them, or 512 texel rows, make a band.
      const u64 rows = 4 * (rowBytes >= kBandBytes ? 1 : kBandBytes / rowBytes);
      unsigned char* band = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(rows / 4 * rowBytes)));
      if (!band) return false;
      for (u64 y = 0; y < h; y += rows) {
        // Only the last band may be shorter, and it ends at the texture's edge, where a partial
        // block row is allowed.
        const u64 n = h - y < rows ? h - y : rows;
        coverage::Bc4(packed, bits, w, h, y, n, band);
        glCompressedTexSubImage2D(GL_TEXTURE_2D, 0, 0, static_cast<GLint>(y), static_cast<GLsizei>(w),
                                  static_cast<GLsizei>(n), GL_COMPRESSED_RED_RGTC1,
                                  static_cast<GLsizei>(coverage::Bc4Bytes(w, n)), band);
      }
      std::free(band);
      return true;
    });
  return Upload(w, h, kWhiteWithAlpha, [&] {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, static_cast<GLsizei>(w), static_cast<GLsizei>(h), 0, GL_RED,
                 GL_UNSIGNED_BYTE, nullptr);
    if (w == 0 || h == 0) return true;
    // Bands of about 256 KB, so that no whole copy of the picture is made.
    const unsigned rows = w >= kBandBytes ? 1 : kBandBytes / w;
    unsigned char* band = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(rows) * w));
    if (!band) return false;
    // A width of 1000 gives 262 rows, or 262000 bytes, a band; a height of 600 then takes bands of
    // 262, 262 and 76 rows.
    for (unsigned y = 0; y < h; y += rows) {
      const unsigned n = h - y < rows ? h - y : rows;
      // Values run on from row to row without padding, so row y starts at value y * w.
      coverage::Expand(packed, bits, static_cast<u64>(y) * w, static_cast<u64>(n) * w, band);
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, static_cast<GLint>(y), static_cast<GLsizei>(w), static_cast<GLsizei>(n),
                      GL_RED, GL_UNSIGNED_BYTE, band);
    }
    std::free(band);
    return true;
  });
}

bool GlTextureGx::CreateFromFile(const wchar_t* path) {
  if (!path) return false;
  size_t size = 0;
  unsigned char* file = ReadWholeFile(path, size);
  if (!file) return false;

  // The header alone says how large the decoded picture would be.
  unsigned w = 0, h = 0;
  LodePNGState state;
  lodepng_state_init(&state);
  unsigned error = lodepng_inspect(&w, &h, &state, file, size);
  lodepng_state_cleanup(&state);
  const unsigned limit = FileSideLimit();
  // Refusing an oversized picture here avoids allocating its decoded pixels.
  if (error || w == 0 || h == 0 || w > limit || h > limit) {
    std::free(file);
    return false;
  }

  unsigned char* rgba = nullptr;
  error = lodepng_decode32(&rgba, &w, &h, file, size);
  std::free(file);
  // Checked again because the decoder sets w and h anew and these sizes drive the copy below.
  if (error || !rgba || w == 0 || h == 0 || w > limit || h > limit) {
    std::free(rgba);
    return false;
  }

  // Rows flipped so that the picture's top row lands at v = 1; bytes R, G, B, A become
  // the word 0xAARRGGBB.
  const size_t count = static_cast<size_t>(w) * h;
  unsigned* words = static_cast<unsigned*>(std::malloc(count * sizeof(unsigned)));
  if (!words) {
    std::free(rgba);
    return false;
  }
  for (unsigned row = 0; row < h; ++row) {
    const unsigned char* src = rgba + static_cast<size_t>(row) * w * 4;
    // With h = 3, file row 0 goes to row 2 of words and file row 2 to row 0.
    unsigned* dst = words + static_cast<size_t>(h - 1 - row) * w;
    for (unsigned x = 0; x < w; ++x, src += 4)
      dst[x] = (static_cast<unsigned>(src[3]) << 24) | (static_cast<unsigned>(src[0]) << 16) |
               (static_cast<unsigned>(src[1]) << 8) | src[2];
  }
  std::free(rgba);
  const bool ok = Create32bitARGB(w, h, words);
  std::free(words);
  return ok;
}

void GlTextureGx::Destroy() {
  if (name && context.IsCurrent()) glDeleteTextures(1, &name);
  name = 0;
  width = height = 0;
}

void GlTextureGx::Bind() const { glBindTexture(GL_TEXTURE_2D, name); }

void GlTextureGx::Adopt(GLuint texture, int w, int h) {
  context.Capture();
  // Adopting the name already held must not delete it.
  if (name && name != texture && context.IsCurrent()) glDeleteTextures(1, &name);
  name = texture;
  width = w;
  height = h;
}

TextureGx* TextureGx::MakeNew() { return new GlTextureGx(); }
