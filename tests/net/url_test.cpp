// URLs, multipart bodies, form-data headers and the NAT64 address synthesis.
#include "net/url.h"

#include <gtest/gtest.h>

#include <random>

#include "net/multipart.h"
#include "platform/net/client_socket.h"
#include "platform/system/charset.h"

using namespace velorin;

TEST(UrlTest, SplitsIntoItsParts) {
    struct Case {
        const char* text;
        const char* scheme;
        const char* host;
        uint16_t port;
        const char* path;
        const char* query;
        const char* fragment;
        const char* target;
    };
    // The edge rows pin down some parsing rules. With no slash after the host, "?x#y" stays in the
    // host. The fragment starts at the last '#', so "?q#1#2" keeps "#1" in the query. A port above
    // 65535 reads as 0. A port like "81x" stops at its first non-digit, giving 81.
    const Case cases[] = {
        {"http://h:8080/a/../b?x=1#f", "http://", "h", 8080, "/b", "?x=1", "#f", "/b?x=1"},
        {"http://example.test", "http://", "example.test", 0, "/", "", "", "/"},
        {"http://[::1]:8080/x", "http://", "::1", 8080, "/x", "", "", "/x"},
        {"http://[::1]/x", "http://", "::1", 0, "/x", "", "", "/x"},
        {"host.test/p/q#frag", "", "host.test", 0, "/p/q", "", "#frag", "/p/q"},
        {"/only/path", "", "", 0, "/only/path", "", "", "/only/path"},
        {"http://h?x#y", "http://", "h?x#y", 0, "/", "", "", "/"},
        {"http://h/a?q#1#2", "http://", "h", 0, "/a", "?q#1", "#2", "/a?q#1"},
        {"http://h:99999/", "http://", "h", 0, "/", "", "", "/"},
        {"http://h:81x/", "http://", "h", 81, "/", "", "", "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const CUrl url(c.text);
        EXPECT_EQ(url.getScheme(), c.scheme);
        EXPECT_EQ(url.getHost(), c.host);
        EXPECT_EQ(url.getPort(), c.port);
        EXPECT_EQ(url.getPath(), c.path);
        EXPECT_EQ(url.getQuery(), c.query);
        EXPECT_EQ(url.getFragment(), c.fragment);
        EXPECT_EQ(url.getRequestPath(), c.target);
    }
    // Passing true drops the leading '?' from the query.
    EXPECT_EQ(CUrl("http://h/?a=1").getQuery(true), "a=1");
    // The scheme is matched without regard to case.
    EXPECT_TRUE(CUrl("HtTpS://h/").isHttps());
    // hasForeignScheme is false for http and true for any other named scheme, such as ftp.
    EXPECT_FALSE(CUrl("http://h/").hasForeignScheme());
    EXPECT_TRUE(CUrl("ftp://h/").hasForeignScheme());
}

TEST(UrlTest, NormalisesPaths) {
    // Normalising keeps a trailing slash and keeps empty segments from "//". An empty path becomes
    // "/". A ".." that climbs past the root leaves a relative or empty result, e.g. "/../x" gives
    // "x".
    const std::pair<const char*, const char*> cases[] = {
        {"/a/./b/../c", "/a/c"}, {"/a/", "/a/"},     {"", "/"},          {"/a/..", ""},
        {"/../x", "x"},          {"/a//b", "/a//b"}, {"/a/b/.", "/a/b"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(CUrl::normalizePath(in), out) << in;
}

TEST(UrlTest, ShiftJisTrailBytesNeverCutASegment) {
    platform::setGameCharset(0);
    // 0x83 0x2F is one character: its trail byte is no separator, so ".." removes the whole segment.
    EXPECT_EQ(CUrl::normalizePath("/d\x83/x/../\x95\x5C"), "/\x95\x5C");
    // Here the 0x83 lead byte swallows the following '/', so no ".." segment stands on its own and
    // the path is returned unchanged.
    EXPECT_EQ(CUrl::normalizePath("/a\x83/../b"), "/a\x83/../b");
}

// A full URL is kept as is. "//host" borrows the base scheme. A rooted path keeps the base host
// and port. A relative name replaces the last path segment. A query alone keeps the base path.
TEST(UrlTest, ResolvesLocationsAgainstTheRequest) {
    const CUrl base("http://h:81/dir/page?q=1");
    EXPECT_EQ(base.resolve("http://other/x"), "http://other/x");
    EXPECT_EQ(base.resolve("//other:82/y"), "http://other:82/y");
    EXPECT_EQ(base.resolve("/top"), "http://h:81/top");
    EXPECT_EQ(base.resolve("next?a"), "http://h:81/dir/next?a");
    EXPECT_EQ(base.resolve("?b"), "http://h:81/dir/page?b");
    // An IPv6 host is bracketed again when the URL is rebuilt, and an explicit port 80 is kept.
    EXPECT_EQ(CUrl("http://[::1]:80/a").resolve("/b"), "http://[::1]:80/b");
}

TEST(MultipartTest, WritesPartsUnderARandomBoundary) {
    MultiPartList parts;
    parts.push_back(std::make_shared<CMimeMultiPart>("H1", std::string("text")));
    parts.push_back(std::make_shared<CMimeMultiPart>("H2", std::make_shared<CMemory>("\0bin", 4)));
    parts.push_back(std::make_shared<CMimeMultiPart>("H3", std::make_shared<CMemory>()));  // empty: no bytes
    auto stream = std::make_shared<CBinaryStream>();
    std::string boundary;
    writeMultipartBody(boundary, stream, parts);
    ASSERT_GE(boundary.size(), 24u);
    const std::shared_ptr<CMemory> buffer = stream->getBuffer();
    const std::string bytes(reinterpret_cast<const char*>(buffer->getData()), buffer->getSize());
    const std::string d = "--" + boundary;
    // Each part is written as the delimiter, its header, a blank line, its bytes and a CRLF. The
    // closing delimiter ends in "--". The empty part therefore shows only the line breaks.
    EXPECT_EQ(bytes, d + "\r\nH1\r\n\r\ntext\r\n" + d + "\r\nH2\r\n\r\n" + std::string("\0bin", 4) + "\r\n" +
                         d + "\r\nH3\r\n\r\n\r\n" + d + "--\r\n");

    // A second body gets another boundary.
    std::string second;
    writeMultipartBody(second, std::make_shared<CBinaryStream>(), parts);
    EXPECT_NE(second, boundary);
}

TEST(MultipartTest, ABoundaryFoundInAPartIsMadeAgain) {
    // The first boundary this generator makes is put into the part itself.
    std::mt19937 probe(7);
    std::string first;
    writeMultipartBody(first, std::make_shared<CBinaryStream>(), {}, probe);
    MultiPartList parts{std::make_shared<CMimeMultiPart>("H", "x--" + first + "y")};
    std::mt19937 random(7);
    std::string boundary;
    writeMultipartBody(boundary, std::make_shared<CBinaryStream>(), parts, random);
    EXPECT_NE(boundary, first);
}

TEST(MultipartTest, FormDataHeadersEscapeQuotesAndBackslashes) {
    const std::string file = "a\"b\\c.txt";
    // With a null file name no filename attribute is written. Quotes and backslashes in both
    // values get a backslash before them.
    EXPECT_EQ(makeFormDataHeader("n\"x", nullptr), "Content-Disposition: form-data; name=\"n\\\"x\"");
    EXPECT_EQ(makeFormDataHeader("f", &file),
              "Content-Disposition: form-data; name=\"f\"; filename=\"a\\\"b\\\\c.txt\"");
}

TEST(Nat64Test, SynthesisesPublicAddressesOnly) {
    const std::pair<const char*, const char*> cases[] = {
        {"192.0.2.1", "64:ff9b::c000:0201"},
        {"8.8.4.4", "64:ff9b::0808:0404"},
        {"255.255.255.255", "64:ff9b::ffff:ffff"},
        {"1.2", "64:ff9b::0100:0002"},  // a short form inet_addr accepts
        {"127.0.0.1", ""},
        {"10.1.2.3", ""},
        {"172.16.0.1", ""},
        {"172.32.0.1", "64:ff9b::ac20:0001"},
        {"192.168.1.1", ""},
        {"169.254.9.9", ""},
        {"example.test", ""},
        {"::1", ""},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(platform::makeNat64Address(in), out) << in;
    uint32_t address = 0;
    EXPECT_TRUE(platform::parseIpv4Address("255.255.255.255", &address));
    EXPECT_EQ(address, 0xFFFFFFFFu);
    // A null output pointer is accepted when only the validity of the text is checked. An octet
    // above 255 fails.
    EXPECT_FALSE(platform::parseIpv4Address("256.1.1.1", nullptr));
}
