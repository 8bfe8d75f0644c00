// The drawn bitmap's way back to YUV 4:2:0: the vector kernel against the plain one, the
// colours each matrix and range must give, the odd edges, and agreement with the library's
// scaler set to the same colour details.

#include "media/ColorConvert.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <random>
#include <vector>

namespace {

// The matrices and ranges the kernel is tried with.
struct MatrixCase {
  const char* name;
  AVColorSpace matrix;
  bool full;
};
const MatrixCase kMatrices[] = {
    {"BT.601 studio", AVCOL_SPC_SMPTE170M, false},
    {"BT.709 studio", AVCOL_SPC_BT709, false},
    {"BT.601 full", AVCOL_SPC_BT470BG, true},
    {"BT.709 full", AVCOL_SPC_BT709, true},
    {"BT.2020 studio", AVCOL_SPC_BT2020_NCL, false},
    {"SMPTE 240M studio", AVCOL_SPC_SMPTE240M, false},
    {"FCC full", AVCOL_SPC_FCC, true},
    {"untagged studio", AVCOL_SPC_UNSPECIFIED, false},
};
const media::YuvMatrix kBt601 = media::YuvMatrixFor(AVCOL_SPC_SMPTE170M, false);

// A BGR0 picture with a padded stride, and the three planes it converts into, each padded
// so that a write past its row end would show as a changed guard byte.
struct Planes {
  int w, h;
  int srcStride;
  std::vector<uint8_t> src;
  int stride[3];
  std::vector<uint8_t> plane[3];
  Planes(int width, int height) : w(width), h(height), srcStride(width * 4 + 12) {
    src.assign(static_cast<size_t>(srcStride) * h, 0);
    const int cw = (w + 1) / 2, ch = (h + 1) / 2;
    stride[0] = w + 7;
    stride[1] = stride[2] = cw + 5;
    plane[0].assign(static_cast<size_t>(stride[0]) * h, 0xAB);
    plane[1].assign(static_cast<size_t>(stride[1]) * ch, 0xAB);
    plane[2].assign(static_cast<size_t>(stride[2]) * ch, 0xAB);
  }
  uint8_t* px(int x, int y) { return src.data() + static_cast<size_t>(y) * srcStride + 4 * x; }
  void set(int x, int y, int r, int g, int b) {
    uint8_t* p = px(x, y);
    p[0] = static_cast<uint8_t>(b);
    p[1] = static_cast<uint8_t>(g);
    p[2] = static_cast<uint8_t>(r);
    p[3] = 0xFF;
  }
  void convert(bool vector, const media::YuvMatrix& m = kBt601) {
    uint8_t* d[3] = {plane[0].data(), plane[1].data(), plane[2].data()};
    if (vector)
      media::Bgr0ToYuv420p(src.data(), srcStride, w, h, d, stride, m);
    else
      media::Bgr0ToYuv420pScalar(src.data(), srcStride, w, h, d, stride, m);
  }
  int Y(int x, int y) const { return plane[0][static_cast<size_t>(y) * stride[0] + x]; }
  int U(int x, int y) const { return plane[1][static_cast<size_t>(y) * stride[1] + x]; }
  int V(int x, int y) const { return plane[2][static_cast<size_t>(y) * stride[2] + x]; }
};

void FillRandom(Planes& p, unsigned seed) {
  std::mt19937 rng(seed);
  for (uint8_t& b : p.src) b = static_cast<uint8_t>(rng());
}

}  // namespace

TEST(ColorConvert, VectorKernelGivesTheSameBytesAsThePlainOneAtEverySize) {
  if (!media::Bgr0ToYuv420pVectorised()) GTEST_SKIP() << "no AVX2 on this processor";
  // Sizes around the kernels' 16- and 32-pixel steps, odd widths and heights, one pixel.
  const std::pair<int, int> sizes[] = {{1, 1},    {2, 2},    {3, 3},    {15, 4}, {16, 2}, {17, 5},
                                       {31, 7},   {32, 1},   {33, 3},   {47, 6}, {64, 9}, {65, 2},
                                       {130, 11}, {1280, 4}, {1281, 3}, {720, 5}};
  unsigned seed = 1;
  for (const MatrixCase& mc : kMatrices) {
    const media::YuvMatrix m = media::YuvMatrixFor(mc.matrix, mc.full);
    for (auto [w, h] : sizes) {
      Planes a(w, h), b(w, h);
      FillRandom(a, seed);
      b.src = a.src;
      a.convert(true, m);
      b.convert(false, m);
      for (int k = 0; k < 3; ++k)
        EXPECT_EQ(a.plane[k], b.plane[k]) << mc.name << " " << w << "x" << h << " plane " << k;
      ++seed;
    }
  }
}

TEST(ColorConvert, PrimaryColoursLandOnTheValuesOfEachMatrixAndRange) {
  struct Colour {
    int r, g, b;
  };
  const Colour colours[] = {{0, 0, 0},   {255, 255, 255}, {128, 128, 128}, {255, 0, 0},  {0, 255, 0},
                            {0, 0, 255}, {255, 255, 0},   {0, 255, 255},   {255, 0, 255}};
  struct Yuv {
    int y, u, v;
  };
  struct Case {
    const char* name;
    AVColorSpace matrix;
    bool full;
    Yuv expected[9];  // for the colours above, rounded from the matrix's definition
  };
  const Case cases[] = {
      {"BT.601 studio",
       AVCOL_SPC_SMPTE170M,
       false,
       {{16, 128, 128},
        {235, 128, 128},
        {126, 128, 128},
        {81, 90, 240},
        {145, 54, 34},
        {41, 240, 110},
        {210, 16, 146},
        {170, 166, 16},
        {106, 202, 222}}},
      {"BT.709 studio",
       AVCOL_SPC_BT709,
       false,
       {{16, 128, 128},
        {235, 128, 128},
        {126, 128, 128},
        {63, 102, 240},
        {173, 42, 26},
        {32, 240, 118},
        {219, 16, 138},
        {188, 154, 16},
        {78, 214, 230}}},
      {"BT.601 full",
       AVCOL_SPC_BT470BG,
       true,
       {{0, 128, 128},
        {255, 128, 128},
        {128, 128, 128},
        {76, 85, 255},
        {150, 44, 21},
        {29, 255, 107},
        {226, 1, 149},
        {179, 171, 1},
        {105, 212, 235}}},
      {"BT.709 full",
       AVCOL_SPC_BT709,
       true,
       {{0, 128, 128},
        {255, 128, 128},
        {128, 128, 128},
        {54, 99, 255},
        {182, 30, 12},
        {18, 255, 116},
        {237, 1, 140},
        {201, 157, 1},
        {73, 226, 244}}},
      {"BT.2020 studio",
       AVCOL_SPC_BT2020_NCL,
       false,
       {{16, 128, 128},
        {235, 128, 128},
        {126, 128, 128},
        {74, 97, 240},
        {164, 47, 25},
        {29, 240, 119},
        {222, 16, 137},
        {177, 159, 16},
        {87, 209, 231}}},
  };
  for (const Case& c : cases) {
    const media::YuvMatrix m = media::YuvMatrixFor(c.matrix, c.full);
    for (bool vector : {false, true}) {
      for (size_t i = 0; i < std::size(colours); ++i) {
        const Colour& rgb = colours[i];
        const Yuv& want = c.expected[i];
        Planes p(34, 4);  // wide enough for the vector steps
        for (int y = 0; y < p.h; ++y)
          for (int x = 0; x < p.w; ++x) p.set(x, y, rgb.r, rgb.g, rgb.b);
        p.convert(vector, m);
        for (int x : {0, 17, 33}) {
          SCOPED_TRACE(testing::Message() << c.name << (vector ? " vector " : " plain ") << rgb.r << ","
                                          << rgb.g << "," << rgb.b << " at " << x);
          EXPECT_NEAR(p.Y(x, 3), want.y, 1);
          EXPECT_NEAR(p.U(x / 2, 1), want.u, 1);
          EXPECT_NEAR(p.V(x / 2, 1), want.v, 1);
        }
        // Exact grey stays exactly on the chroma zero.
        if (rgb.r == rgb.g && rgb.g == rgb.b) {
          EXPECT_EQ(p.U(5, 0), 128) << c.name;
          EXPECT_EQ(p.V(5, 0), 128) << c.name;
        }
      }
    }
  }
}

TEST(ColorConvert, MatricesWithoutCoefficientsOfTheirOwnTakeBt601LikeTheScaler) {
  const media::YuvMatrix bt601 = media::YuvMatrixFor(AVCOL_SPC_SMPTE170M, false);
  for (AVColorSpace m : {AVCOL_SPC_UNSPECIFIED, AVCOL_SPC_RGB, AVCOL_SPC_BT470BG, AVCOL_SPC_YCGCO,
                         AVCOL_SPC_RESERVED, AVCOL_SPC_ICTCP}) {
    const media::YuvMatrix got = media::YuvMatrixFor(m, false);
    EXPECT_EQ(std::memcmp(&got, &bt601, sizeof got), 0) << av_color_space_name(m);
    EXPECT_EQ(media::SwsMatrixOf(m), SWS_CS_ITU601) << av_color_space_name(m);
  }
  EXPECT_EQ(media::SwsMatrixOf(AVCOL_SPC_BT709), SWS_CS_ITU709);
  EXPECT_EQ(media::SwsMatrixOf(AVCOL_SPC_BT2020_NCL), SWS_CS_BT2020);
  EXPECT_EQ(media::SwsMatrixOf(AVCOL_SPC_SMPTE240M), SWS_CS_SMPTE240M);
  EXPECT_EQ(media::SwsMatrixOf(AVCOL_SPC_FCC), SWS_CS_FCC);
  // Full range white and black land on the ends, never past them.
  for (const MatrixCase& mc : kMatrices) {
    const media::YuvMatrix m = media::YuvMatrixFor(mc.matrix, mc.full);
    EXPECT_EQ(m.yr + m.yg + m.yb, mc.full ? 32768 : 28142) << mc.name;
    EXPECT_EQ(m.ur + m.ug + m.ub, 0) << mc.name;
    EXPECT_EQ(m.vr + m.vg + m.vb, 0) << mc.name;
  }
}

TEST(ColorConvert, ChromaAveragesItsBlockAndOddEdgesUseTheirOwnPixels) {
  for (bool vector : {false, true}) {
    // 35x5: the last chroma column covers pixel 34 alone, the last chroma row row 4 alone.
    Planes p(35, 5);
    for (int y = 0; y < p.h; ++y)
      for (int x = 0; x < p.w; ++x) p.set(x, y, 0, 0, 0);
    for (int y = 0; y < p.h; ++y) p.set(34, y, 255, 0, 0);  // red last column
    for (int x = 0; x < p.w; ++x) p.set(x, 4, 0, 0, 255);   // blue last row (corner too)
    p.set(0, 0, 255, 255, 255);                             // one white pixel of a 2x2 block
    p.convert(vector);
    // Last column, first two rows: only red pixels, no black neighbour mixed in.
    EXPECT_NEAR(p.V(17, 0), 240, 1);
    // Last row: only blue pixels of row 4.
    EXPECT_NEAR(p.U(3, 2), 240, 1);
    // Last chroma sample of all: the blue corner pixel alone.
    EXPECT_NEAR(p.U(17, 2), 240, 1);
    // One white pixel among three black: a quarter of white's luma offset, chroma neutral.
    EXPECT_EQ(p.Y(0, 0), 235);
    EXPECT_EQ(p.Y(1, 0), 16);
    EXPECT_EQ(p.U(0, 0), 128);
    EXPECT_EQ(p.V(0, 0), 128);
    // Nothing written past a row's end.
    EXPECT_EQ(p.plane[0][static_cast<size_t>(p.stride[0]) - 1], 0xAB);
    EXPECT_EQ(p.plane[1][static_cast<size_t>(p.stride[1]) - 1], 0xAB);
    EXPECT_EQ(p.plane[2].back(), 0xAB);
  }
}

TEST(ColorConvert, AgreesWithTheLibraryScalerOnASmoothPictureInEveryMatrixAndRange) {
  // A smooth picture, so that the scaler's wider chroma filter and our 2x2 average meet.
  const int w = 320, h = 180;
  Planes p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.set(x, y, x * 255 / w, y * 255 / h, (x + y) * 255 / (w + h));
  for (const MatrixCase& mc : kMatrices) {
    p.convert(true, media::YuvMatrixFor(mc.matrix, mc.full));

    uint8_t* ref[4];
    int refStride[4];
    ASSERT_GE(av_image_alloc(ref, refStride, w, h, AV_PIX_FMT_YUV420P, 32), 0);
    SwsContext* sws =
        sws_getContext(w, h, AV_PIX_FMT_BGR0, w, h, AV_PIX_FMT_YUV420P,
                       SWS_BILINEAR | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP, nullptr, nullptr, nullptr);
    ASSERT_NE(sws, nullptr);
    const int* table = sws_getCoefficients(media::SwsMatrixOf(mc.matrix));
    ASSERT_GE(sws_setColorspaceDetails(sws, table, 1, table, mc.full ? 1 : 0, 0, 1 << 16, 1 << 16), 0);
    const uint8_t* srcPlanes[4] = {p.src.data(), nullptr, nullptr, nullptr};
    const int srcStrides[4] = {p.srcStride, 0, 0, 0};
    sws_scale(sws, srcPlanes, srcStrides, 0, h, ref, refStride);
    sws_freeContext(sws);

    int worstY = 0, worstC = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        worstY = std::max(worstY, std::abs(p.Y(x, y) - ref[0][y * refStride[0] + x]));
    // Away from the borders, where the filters' edge handling differs.
    for (int y = 2; y < h / 2 - 2; ++y)
      for (int x = 2; x < w / 2 - 2; ++x) {
        worstC = std::max(worstC, std::abs(p.U(x, y) - ref[1][y * refStride[1] + x]));
        worstC = std::max(worstC, std::abs(p.V(x, y) - ref[2][y * refStride[2] + x]));
      }
    av_freep(&ref[0]);
    EXPECT_LE(worstY, 1) << mc.name;
    EXPECT_LE(worstC, 2) << mc.name;
  }
}

TEST(ColorConvert, EmptySizesWriteNothing) {
  Planes p(4, 4);
  FillRandom(p, 7);
  uint8_t* d[3] = {p.plane[0].data(), p.plane[1].data(), p.plane[2].data()};
  for (auto [w, h] : {std::pair{0, 4}, std::pair{4, 0}, std::pair{-3, 2}}) {
    media::Bgr0ToYuv420p(p.src.data(), p.srcStride, w, h, d, p.stride, kBt601);
    media::Bgr0ToYuv420pScalar(p.src.data(), p.srcStride, w, h, d, p.stride, kBt601);
  }
  for (int k = 0; k < 3; ++k)
    for (uint8_t b : p.plane[k]) ASSERT_EQ(b, 0xAB);
}
