// Decoded pictures of every back end share one process-wide budget: a
// picture that would pass it is not loaded (shown as a broken image), and
// freeing a picture gives its bytes back for the next.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "backends/backends_startup.h"
#include "backends/canvas_dx.h"
#include "backends/d2d_helper.h"
#include "backends/dx_images.h"
#include "backends/gdi_images.h"
#include "backends/gp_images.h"
#include "platform/core/core_image.h"

namespace ht {
namespace {

using Bytes = std::vector<uint8_t>;

// A 64 x 64 PNG (16 KiB of pixels once decoded); Seed keeps each distinct.
Bytes picture(uint32_t Seed) {
  std::vector<uint32_t> px(64 * 64, 0xFF000000u | Seed);
  return core::EncodePNG(reinterpret_cast<const uint8_t*>(px.data()), 64, 64);
}
constexpr int64_t kPictureBytes = 64 * 64 * 4;

struct TBackEnd {
  const char* Name;
  std::function<std::unique_ptr<THtImage>()> Make;
};

class DecodedBudget : public ::testing::TestWithParam<TBackEnd> {
 protected:
  static void SetUpTestSuite() {
    HtBackendsInitialize();
    // The GDI back end reads PNG through the converter a program installs.
    converter_ = THtDocumentConverter::ImageConverter();
    THtDocumentConverter::RegisterImageConverter(std::make_shared<CoreImageConverter>());
  }
  static void TearDownTestSuite() {
    THtDocumentConverter::RegisterImageConverter(converter_);
    HtBackendsFinalize();
  }
  static inline std::shared_ptr<IHtImageConverter> converter_;
  void SetUp() override {
    BindDirect2DEntryPoints();
    base_ = core::DecodedPixelBytesInUse();
    // Room for two pictures and a half.
    saved_ = core::SetDecodedPixelBudget(base_ + 5 * kPictureBytes / 2);
  }
  void TearDown() override {
    core::SetDecodedPixelBudget(saved_);
    FreeD2DHelper();
  }
  std::unique_ptr<THtImage> Load(const Bytes& B) {
    std::unique_ptr<THtImage> image = GetParam().Make();
    image->LoadFromBytes(B, false);
    return image;
  }
  int64_t InUse() const { return core::DecodedPixelBytesInUse() - base_; }
  int64_t base_ = 0, saved_ = 0;
};

TEST_P(DecodedBudget, PicturesPastTheBudgetAreNotLoadedUntilOthersAreFreed) {
  std::unique_ptr<THtImage> first = Load(picture(1)), second = Load(picture(2));
  ASSERT_TRUE(first->IsLoaded());
  ASSERT_TRUE(second->IsLoaded());
  EXPECT_EQ(InUse(), 2 * kPictureBytes);

  std::unique_ptr<THtImage> third = Load(picture(3));
  EXPECT_FALSE(third->IsLoaded());
  EXPECT_EQ(third->Width, 0);
  EXPECT_EQ(InUse(), 2 * kPictureBytes) << "a refused picture keeps nothing";

  // Bytes no decoder reads take nothing either.
  Bytes broken = picture(4);
  broken.resize(broken.size() / 2);
  EXPECT_FALSE(Load(broken)->IsLoaded());
  EXPECT_EQ(InUse(), 2 * kPictureBytes);

  first.reset();
  EXPECT_EQ(InUse(), kPictureBytes);
  third->LoadFromBytes(picture(3), false);
  EXPECT_TRUE(third->IsLoaded());
  EXPECT_EQ(third->Width, 64);
  // Loading other bytes into a picture replaces its charge.
  third->LoadFromBytes(picture(5), false);
  EXPECT_TRUE(third->IsLoaded());
  EXPECT_EQ(InUse(), 2 * kPictureBytes);

  second.reset();
  third.reset();
  EXPECT_EQ(InUse(), 0);
}

INSTANTIATE_TEST_SUITE_P(BackEnds, DecodedBudget,
                         ::testing::Values(TBackEnd{"GP", [] { return std::make_unique<THtImageGP>(); }},
                                           TBackEnd{"GDI", [] { return std::make_unique<THtImageGDI>(); }},
                                           TBackEnd{"DX", [] { return std::make_unique<THtImageDX>(); }}),
                         [](const ::testing::TestParamInfo<TBackEnd>& Info) { return std::string(Info.param.Name); });

}  // namespace
}  // namespace ht
