#include "graphics/surface_manager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "foundation/dynamic_variables.h"
#include "foundation/file_factory.h"
#include "graphics/image_fixtures.h"
#include "graphics/png_loader.h"
#include "graphics/software/gdi_renderer.h"
#include "platform/files/fs.h"
#include "support/temp_dir.h"

namespace velorin {
namespace {

constexpr int64_t kMiB = 1 << 20;

// Reads files that hold "<n>" and makes an n MiB surface (512 x 512n, 4 bytes per pixel); any
// other content fails. Counts its loads by name.
class SizedLoader : public IImageLoader {
public:
    void getExtensions(std::vector<std::string>& extensions) override { extensions.clear(); }
    bool load(const std::shared_ptr<ISurface>& surface, const std::shared_ptr<CFile>& file) override {
        ++loads[file->getPath()];
        char text[16] = {};
        file->seek(0, 0);
        file->read(text, sizeof text - 1);
        int mebibytes = 0;
        if (std::sscanf(text, "%d", &mebibytes) != 1) return true;
        return surface->create(512, 512 * mebibytes, ISurface::PIXEL_BITS_32, 0);
    }
    std::map<std::string, int> loads;
};

// A surface that reports a gibibyte while holding a few pixels, to reach sizes a test cannot allocate.
class GiantSurface : public CSurface {
public:
    size_t getByteSize() const override { return getWidth() ? size_t(1) << 30 : 0; }
};

class GiantRenderer : public CGdiRenderer {
public:
    std::shared_ptr<CSurface> createSurface() override { return std::make_shared<GiantSurface>(); }
};

class SurfaceManagerTest : public ::testing::Test {
protected:
    SurfaceManagerTest() {
        for (const auto& [name, mebibytes] : std::map<std::string, int>{
                 {"a", 3}, {"b", 3}, {"c", 1}, {"d", 1}, {"e", 1}, {"one", 1}, {"two", 2}, {"four", 4}}) {
            testing::writeFile(name, testing::Bytes(1, uint8_t('0' + mebibytes)));
        }
        testing::writeFile("bad", testing::Bytes{'x'});
        platform::clearPathCache();
        loaders->addLoader(spy);
    }
    ~SurfaceManagerTest() override { CDynamicVariables::getInstance().set("SaveDataPath", std::string()); }

    std::unique_ptr<CSurfaceManager> manager(
        int32_t limit, std::shared_ptr<IGraphicsRenderer> renderer = std::make_shared<CGdiRenderer>()) {
        return std::make_unique<CSurfaceManager>(std::move(renderer), loaders, limit);
    }

    velorin::testing::CurrentTempDir dir;
    std::shared_ptr<SizedLoader> spy = std::make_shared<SizedLoader>();
    std::shared_ptr<CImageLoaders> loaders =
        std::make_shared<CImageLoaders>(std::make_shared<CFileFactory>());
};

TEST_F(SurfaceManagerTest, WithLimitZeroNothingIsCached) {
    auto cache = manager(0);
    std::shared_ptr<ISurface> surface = cache->getSurface("one");
    ASSERT_TRUE(surface);
    EXPECT_EQ(cache->getByteCount(), kMiB);
    EXPECT_EQ(cache->getRefCount(surface.get()), 1);
    cache->releaseSurface(surface.get());
    // The released surface's own bytes made the count exceed 0: let go, not cached.
    EXPECT_EQ(cache->getByteCount(), 0);
    EXPECT_TRUE(cache->getCacheMap().empty());
    EXPECT_TRUE(cache->getActiveMap().empty());
    EXPECT_EQ(surface->getWidth(), 512);  // the holder keeps it alive
    ASSERT_TRUE(cache->getSurface("one"));
    EXPECT_EQ(spy->loads["one"], 2);
}

TEST_F(SurfaceManagerTest, OneNameSharesOneSurfaceAndCountsReferences) {
    auto cache = manager(0);
    auto first = cache->getSurface("two");
    auto second = cache->getSurface("two");
    ASSERT_TRUE(first);
    EXPECT_EQ(first, second);
    EXPECT_EQ(spy->loads["two"], 1);
    EXPECT_EQ(cache->getRefCount(first.get()), 2);
    EXPECT_EQ(cache->getByteCount(), 2 * kMiB);

    cache->releaseSurface(first.get());
    EXPECT_EQ(cache->getRefCount(first.get()), 1);
    EXPECT_EQ(cache->getActiveMap().count("two"), 1u);
    cache->releaseSurface(first.get());
    EXPECT_EQ(cache->getRefCount(first.get()), 0);
    EXPECT_EQ(cache->getByteCount(), 0);

    // Giving back what the cache does not hold in use does nothing.
    cache->releaseSurface(first.get());
    CSurface stranger;
    cache->releaseSurface(&stranger);
    cache->releaseSurface(nullptr);
    EXPECT_EQ(cache->getByteCount(), 0);
    EXPECT_EQ(cache->getRefCount(&stranger), 0);
}

TEST_F(SurfaceManagerTest, ReleasedSurfaceWithinTheLimitIsTakenBackWithoutLoading) {
    auto cache = manager(int32_t(10 * kMiB));
    auto surface = cache->getSurface("four");
    cache->releaseSurface(surface.get());
    EXPECT_EQ(cache->getByteCount(), 4 * kMiB);
    EXPECT_EQ(cache->getCacheMap().count("four"), 1u);
    EXPECT_TRUE(cache->getActiveMap().empty());
    EXPECT_EQ(cache->getRefCount(surface.get()), 0);

    EXPECT_EQ(cache->getSurface("four"), surface);
    EXPECT_EQ(spy->loads["four"], 1);
    EXPECT_EQ(cache->getByteCount(), 4 * kMiB);
    EXPECT_EQ(cache->getRefCount(surface.get()), 1);
    EXPECT_TRUE(cache->getCacheMap().empty());
}

TEST_F(SurfaceManagerTest, LoadsEvictLeastRecentlyReleasedFirst) {
    auto cache = manager(int32_t(5 * kMiB));
    cache->releaseSurface(cache->getSurface("a").get());
    EXPECT_EQ(cache->getByteCount(), 3 * kMiB);
    // 3 MiB were held before B: nothing is evicted, and 6 MiB are held after it.
    auto b = cache->getSurface("b");
    EXPECT_EQ(cache->getByteCount(), 6 * kMiB);
    EXPECT_EQ(cache->getCacheMap().count("a"), 1u);
    // The next miss first evicts A.
    auto c = cache->getSurface("c");
    EXPECT_EQ(cache->getCacheMap().count("a"), 0u);
    EXPECT_EQ(cache->getByteCount(), 4 * kMiB);
    cache->getSurface("a");
    EXPECT_EQ(spy->loads["a"], 2);

    // Order: with 3 MiB allowed, C, D and E in use; D then C released (both cached, 3 MiB held).
    auto small = manager(int32_t(3 * kMiB));
    auto sc = small->getSurface("c");
    auto sd = small->getSurface("d");
    auto se = small->getSurface("e");
    small->releaseSurface(sd.get());
    small->releaseSurface(sc.get());
    EXPECT_EQ(small->getCacheMap().size(), 2u);
    small->getSurface("one");  // 3 MiB held: nothing evicted; 4 after
    EXPECT_EQ(small->getCacheMap().size(), 2u);
    small->getSurface("two");  // 4 > 3: D, released first, goes; C stays
    EXPECT_EQ(small->getCacheMap().count("d"), 0u);
    EXPECT_EQ(small->getCacheMap().count("c"), 1u);
    EXPECT_EQ(small->getByteCount(), 5 * kMiB);
}

TEST_F(SurfaceManagerTest, ReleaseOverTheLimitLetsTheSurfaceGo) {
    auto cache = manager(int32_t(5 * kMiB));
    auto a = cache->getSurface("a");
    auto b = cache->getSurface("b");
    cache->releaseSurface(a.get());
    EXPECT_EQ(cache->getByteCount(), 3 * kMiB);
    EXPECT_TRUE(cache->getCacheMap().empty());
    EXPECT_EQ(a->getWidth(), 512);
}

TEST_F(SurfaceManagerTest, FailedLoadRemembersNothingButEvictionHasRun) {
    auto cache = manager(int32_t(5 * kMiB));
    cache->releaseSurface(cache->getSurface("a").get());
    auto b = cache->getSurface("b");
    ASSERT_EQ(cache->getByteCount(), 6 * kMiB);
    EXPECT_FALSE(cache->getSurface("bad"));
    EXPECT_TRUE(cache->getCacheMap().empty());
    EXPECT_EQ(cache->getByteCount(), 3 * kMiB);
    EXPECT_EQ(cache->getActiveMap().count("bad"), 0u);
    EXPECT_FALSE(cache->getSurface("bad"));
    EXPECT_EQ(spy->loads["bad"], 2);
    EXPECT_FALSE(cache->getSurface("missing"));
    EXPECT_EQ(cache->getByteCount(), 3 * kMiB);
}

// A file written over (a new thumbnail in a save slot) is read again by every name that reached
// it: its cached picture is dropped; one that a layer still shows stays with it but is handed out no
// more. Pictures of other files stay cached.
TEST_F(SurfaceManagerTest, AFileWrittenOverIsReadAgainByEveryNameThatReachesIt) {
    testing::writeFile("shot.png", testing::Bytes(1, uint8_t('1')));
    // A script reaches the save folder by its absolute name as "s.savepath" gives it.
    CDynamicVariables::getInstance().set("SaveDataPath", platform::toEnginePath(dir.path().string()));
    const std::string absolute = platform::toEnginePath((dir.path() / "shot.png").string());
    auto cache = manager(int32_t(100 * kMiB));
    cache->releaseSurface(cache->getSurface("shot.png").get());
    cache->releaseSurface(cache->getSurface("one").get());
    std::shared_ptr<ISurface> shown = cache->getSurface(absolute);
    ASSERT_TRUE(shown);
    ASSERT_EQ(cache->getByteCount(), 3 * kMiB);

    // Named as a writer names it: another spelling of the same file.
    cache->forgetFile("./shot.png");
    EXPECT_EQ(cache->getCacheMap().count("shot.png"), 0u);
    EXPECT_EQ(cache->getCacheMap().count("one"), 1u);
    EXPECT_EQ(cache->getActiveMap().count(absolute), 0u);
    // The shown picture still counts until its layer gives it back.
    EXPECT_EQ(cache->getByteCount(), 2 * kMiB);
    EXPECT_EQ(cache->getRefCount(shown.get()), 1);

    std::shared_ptr<ISurface> again = cache->getSurface(absolute);
    ASSERT_TRUE(again);
    EXPECT_NE(again, shown);
    EXPECT_EQ(spy->loads[absolute], 2);
    // Given back, the old picture is let go, not cached over the new one.
    cache->releaseSurface(shown.get());
    EXPECT_EQ(cache->getByteCount(), 2 * kMiB);
    EXPECT_EQ(cache->getActiveMap().at(absolute), again);
    cache->releaseSurface(again.get());
    EXPECT_EQ(cache->getCacheMap().at(absolute), again);
    // A file no picture came from changes nothing.
    cache->forgetFile("two");
    EXPECT_EQ(cache->getCacheMap().size(), 2u);
}

TEST_F(SurfaceManagerTest, DiscardAndClearDropOnlyCachedSurfaces) {
    auto cache = manager(int32_t(100 * kMiB));
    for (const char* name : {"one", "two", "four"}) cache->releaseSurface(cache->getSurface(name).get());
    auto inUse = cache->getSurface("c");
    EXPECT_EQ(cache->getByteCount(), 8 * kMiB);

    cache->discardCached("two");
    EXPECT_EQ(cache->getByteCount(), 6 * kMiB);
    cache->discardCached("two");
    cache->discardCached("c");  // in use, not cached
    EXPECT_EQ(cache->getByteCount(), 6 * kMiB);
    EXPECT_EQ(cache->getActiveMap().count("c"), 1u);

    cache->clearCache();
    EXPECT_TRUE(cache->getCacheMap().empty());
    EXPECT_EQ(cache->getByteCount(), 1 * kMiB);
    // The release order was emptied along with the map: eviction finds nothing stale.
    cache->evict();
    cache->releaseSurface(inUse.get());
    EXPECT_EQ(cache->getCacheMap().count("c"), 1u);
}

TEST_F(SurfaceManagerTest, NamesCompareExactly) {
    auto cache = manager(0);
    // The platform finds "ONE" on disk as "one", but the cache keeps the names apart.
    auto lower = cache->getSurface("one");
    auto upper = cache->getSurface("ONE");
    ASSERT_TRUE(lower && upper);
    EXPECT_NE(lower, upper);
    EXPECT_EQ(cache->getByteCount(), 2 * kMiB);
}

// A grey file asked for as a layer's picture and as a mask is two surfaces, a 32-bit picture and the
// file's one-byte levels, each shared, counted, cached, evicted and forgotten as a file of its own
// would be: neither user ever gets the other's kind.
TEST_F(SurfaceManagerTest, AGreyFileAsPictureAndAsMaskIsTwoSurfacesOfTheirKinds) {
    testing::writeFile("grey.png", testing::encodePng(testing::pngImage(
                                       512, 512, PNG_COLOR_TYPE_GRAY, 8,
                                       std::vector<testing::Bytes>(512, testing::Bytes(512, 0x40)))));
    platform::clearPathCache();
    loaders->addLoader(std::make_shared<CPng>());
    constexpr int64_t kLevels = 512 * 512;
    auto cache = manager(int32_t(6 * kLevels));

    std::shared_ptr<ISurface> mask = cache->getSurface("grey.png", ImageUse::LEVELS);
    std::shared_ptr<ISurface> picture = cache->getSurface("grey.png");
    ASSERT_TRUE(mask && picture);
    EXPECT_EQ(mask->getPixelBits(), ISurface::PIXEL_BITS_8);
    EXPECT_EQ(picture->getPixelBits(), ISurface::PIXEL_BITS_32);
    EXPECT_EQ(picture->getPixel(CPoint(511, 511)), 0xFF404040u);
    EXPECT_EQ(cache->getSurface("grey.png", ImageUse::LEVELS), mask);
    EXPECT_EQ(cache->getSurface("grey.png", ImageUse::PICTURE), picture);
    EXPECT_EQ(cache->getRefCount(mask.get()), 2);
    EXPECT_EQ(cache->getByteCount(), 5 * kLevels);
    EXPECT_EQ(cache->listSurfaces(false),
              (CSurfaceManager::SurfaceList{{"grey.png", picture}, {"grey.png", mask}}));

    for (int i = 0; i < 2; ++i) {
        cache->releaseSurface(mask.get());
        cache->releaseSurface(picture.get());
    }
    EXPECT_EQ(cache->getCacheMap(ImageUse::LEVELS).at("grey.png"), mask);
    EXPECT_EQ(cache->getCacheMap().at("grey.png"), picture);
    // Each use takes its own surface back from the cache.
    EXPECT_EQ(cache->getSurface("grey.png"), picture);
    cache->releaseSurface(picture.get());
    cache->discardCached("grey.png", ImageUse::LEVELS);
    EXPECT_TRUE(cache->getCacheMap(ImageUse::LEVELS).empty());
    EXPECT_EQ(cache->getCacheMap().count("grey.png"), 1u);
    EXPECT_EQ(cache->getByteCount(), 4 * kLevels);

    // The mask read again is released last, so the picture goes first when room is needed.
    std::shared_ptr<ISurface> reread = cache->getSurface("grey.png", ImageUse::LEVELS);
    EXPECT_NE(reread, mask);
    cache->releaseSurface(reread.get());
    auto one = cache->getSurface("one");  // 5 x 512 x 512 held: nothing evicted, 1 MiB more after
    auto c = cache->getSurface("c");      // the picture goes, and then the bytes held are within the limit
    EXPECT_TRUE(cache->getCacheMap().empty());
    EXPECT_EQ(cache->getCacheMap(ImageUse::LEVELS).at("grey.png"), reread);
    EXPECT_EQ(cache->getByteCount(), 9 * kLevels);

    // A file written over is read again for both uses.
    auto roomy = manager(int32_t(100 * kMiB));
    roomy->releaseSurface(roomy->getSurface("grey.png").get());
    std::shared_ptr<ISurface> shownMask = roomy->getSurface("grey.png", ImageUse::LEVELS);
    roomy->forgetFile("grey.png");
    EXPECT_TRUE(roomy->getCacheMap().empty());
    EXPECT_TRUE(roomy->getActiveMap(ImageUse::LEVELS).empty());
    EXPECT_EQ(roomy->getRefCount(shownMask.get()), 1);
    EXPECT_NE(roomy->getSurface("grey.png", ImageUse::LEVELS), shownMask);
}

TEST_F(SurfaceManagerTest, ByteCountDoesNotWrapAtTwoGibibytes) {
    auto cache = manager(INT32_MAX, std::make_shared<GiantRenderer>());
    auto a = cache->getSurface("one");
    auto b = cache->getSurface("two");
    auto c = cache->getSurface("four");
    EXPECT_EQ(cache->getByteCount(), 3 * (int64_t(1) << 30));
    // 3 GiB held is above the limit: the released surface is let go, not cached.
    cache->releaseSurface(a.get());
    EXPECT_TRUE(cache->getCacheMap().empty());
    EXPECT_EQ(cache->getByteCount(), 2 * (int64_t(1) << 30));
}

TEST_F(SurfaceManagerTest, SurfaceRecreatedByItsHolderKeepsTheCountExact) {
    auto cache = manager(0);
    auto surface = cache->getSurface("one");
    ASSERT_FALSE(surface->create(1000, 1000, ISurface::PIXEL_BITS_32, 0));
    cache->releaseSurface(surface.get());
    EXPECT_EQ(cache->getByteCount(), 0);
}

}  // namespace
}  // namespace velorin
