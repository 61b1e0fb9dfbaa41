/*
 * Checks CMemory, a sized view onto a shared byte block, and CBinaryStream, which writes into
 * fixed-size chunks and joins them into one CMemory on request. Views made from the same block
 * share its bytes and keep it alive through shared ownership. The stream's getBuffer joins the
 * chunks without moving the position, and the joined block then becomes the buffer that reads come
 * from. Reads and seeks work by position; a read returns false when it succeeds and true when the
 * bytes asked for run past the end.
 */
#include "foundation/binary_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/memory.h"

namespace velorin {
namespace {

std::string text(const std::shared_ptr<CMemory>& m) {
    return m ? std::string(reinterpret_cast<const char*>(m->getData()), m->getSize()) : std::string("<none>");
}

TEST(MemoryTest, ViewsShareOneBlockThatLivesWhileAnyViewDoes) {
    // The weak pointer expires only once every CMemory holding the block is gone, which is what
    // the two scopes below check.
    std::weak_ptr<uint8_t[]> watch;
    {
        CMemory copy("hello world", 11);
        watch = copy.getBlock();
        // This view starts at offset 6 of "hello world", so it sees "world", and the write to byte
        // 6 through whole shows up as its byte 0.
        CMemory view(copy.getBlock(), 6, 5);
        {
            CMemory whole(copy.getBlock(), 11);
            // Dropping the first holder leaves the block alive, because view and whole still share
            // it.
            copy = CMemory();
            EXPECT_EQ(std::string(reinterpret_cast<char*>(view.getData()), view.getSize()), "world");
            whole.getData()[6] = 'W';
            EXPECT_EQ(view.getData()[0], 'W');
        }
        EXPECT_FALSE(watch.expired());
    }
    EXPECT_TRUE(watch.expired());

    // A size alone gives a zero-filled block; a default CMemory has no data at all.
    CMemory zeroed(8);
    EXPECT_EQ(zeroed.getSize(), 8u);
    EXPECT_EQ(std::vector<uint8_t>(zeroed.getData(), zeroed.getData() + 8), std::vector<uint8_t>(8, 0));
    EXPECT_EQ(CMemory().getData(), nullptr);
}

TEST(BinaryStreamTest, WritesAcrossChunksJoinInOrder) {
    // Chunks of 4: "abc" plus "defgh" make 8 bytes, so two full chunks, then 18 more bytes reach
    // 26.
    CBinaryStream stream(4);
    EXPECT_EQ(stream.getBuffer(), nullptr);
    stream.write("abc", 3);
    stream.write("defgh", 5);  // fills the first chunk, spills into the next
    stream.write("", 0);
    stream.write("ijklmnopqrstuvwxyz", 18);
    EXPECT_EQ(stream.tell(), 26u);
    auto joined = stream.getBuffer();
    EXPECT_EQ(text(joined), "abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(stream.tell(), 26u);  // joining does not move the position

    // Later writes never change the block already handed out.
    stream.write("!", 1);
    EXPECT_EQ(text(joined), "abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(text(stream.getBuffer()), "abcdefghijklmnopqrstuvwxyz!");
}

TEST(BinaryStreamTest, SingleChunkIsHandedOutWithoutCopying) {
    // With the default chunk size, "xyz" fits one chunk; the block handed out keeps "xyz" after
    // "w" is written.
    CBinaryStream stream;
    stream.write("xyz", 3);
    auto first = stream.getBuffer();
    EXPECT_EQ(text(first), "xyz");
    stream.write("w", 1);
    EXPECT_EQ(text(first), "xyz");
    EXPECT_EQ(text(stream.getBuffer()), "xyzw");
}

TEST(BinaryStreamTest, ReadsStopAtTheEndOfTheBuffer) {
    CBinaryStream stream;
    stream.setBuffer(std::make_shared<CMemory>("0123456789", 10));
    char out[8] = "-------";
    EXPECT_FALSE(stream.read(out, 4));
    EXPECT_EQ(std::string(out, 4), "0123");
    EXPECT_EQ(stream.getRemaining(), 6u);

    // Past the end: nothing copied, the position and the buffer unchanged.
    EXPECT_TRUE(stream.read(out, 7));
    EXPECT_EQ(std::string(out, 4), "0123");
    EXPECT_EQ(stream.tell(), 4u);

    stream.seek(8);
    EXPECT_FALSE(stream.read(out, 2));
    EXPECT_EQ(std::string(out, 2), "89");
    EXPECT_FALSE(stream.read(out, 0));

    // getRemaining reports 0 past the end instead of wrapping around.
    stream.seek(0xFFFFFFFFu);  // no check on seek; reads then fail
    EXPECT_EQ(stream.getRemaining(), 0u);
    EXPECT_TRUE(stream.read(out, 1));

    // clear drops the buffer and the position, so the next read fails and getBuffer is null.
    stream.clear();
    EXPECT_EQ(stream.tell(), 0u);
    EXPECT_TRUE(stream.read(out, 1));
    EXPECT_EQ(stream.getBuffer(), nullptr);
}

TEST(BinaryStreamTest, GetBufferBecomesTheReadBuffer) {
    // Chunks of 2 split "hello" over three chunks; reading from position 1 proves the joined block
    // is the one being read.
    CBinaryStream stream(2);
    stream.write("hello", 5);
    auto buffer = stream.getBuffer();
    EXPECT_EQ(stream.getReadBuffer(), buffer);
    stream.seek(1);
    char out[3];
    EXPECT_FALSE(stream.read(out, 3));
    EXPECT_EQ(std::string(out, 3), "ell");
}

}  // namespace
}  // namespace velorin
