// The tween entries' serializer extension: every field under its own tag, both ways.
#include "text/tween_info_serializer.h"

#include <gtest/gtest.h>

#include "text/tween_info.h"

namespace velorin {
namespace {

TEST(TweenInfoSerializer, EveryFieldComesBackUnderItsTag) {
    CTweenInfo info;
    info.param = 3;
    info.entire = true;
    info.ease = 12;
    info.diff = -65536;
    info.time = 400;
    info.delay = 25;
    info.randomdelay = true;
    info.yoyo = 2;
    info.out = true;
    CSerializer serializer;
    CTweenInfoSerializer extension;
    ASSERT_TRUE(extension.save(serializer, std::any(&info)));
    // Anything else is not the extension's.
    int other = 0;
    EXPECT_FALSE(extension.save(serializer, std::any(&other)));

    CSerializer reader;
    ASSERT_FALSE(reader.setBuffer(serializer.finish()));
    CTweenInfo back;
    ASSERT_TRUE(extension.load(reader, std::any(&back)));
    EXPECT_EQ(back.param, 3);
    EXPECT_TRUE(back.entire);
    EXPECT_EQ(back.ease, 12);
    EXPECT_EQ(back.diff, -65536);
    EXPECT_EQ(back.time, 400);
    EXPECT_EQ(back.delay, 25);
    EXPECT_TRUE(back.randomdelay);
    EXPECT_EQ(back.yoyo, 2);
    EXPECT_TRUE(back.out);

    // A field the stream lacks keeps its value; each tag is the file format's.
    CSerializer partial;
    partial.save(int32_t(7), 7);
    CSerializer partialReader;
    ASSERT_FALSE(partialReader.setBuffer(partial.finish()));
    CTweenInfo kept;
    ASSERT_TRUE(extension.load(partialReader, std::any(&kept)));
    EXPECT_EQ(kept.time, 7);
    EXPECT_EQ(kept.param, CTweenInfo().param);
    EXPECT_EQ(kept.ease, CTweenInfo().ease);
}

}  // namespace
}  // namespace velorin
