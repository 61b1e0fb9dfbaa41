#pragma once
// CUrl: a URL split into scheme, host, port, path, query and fragment, with its path normalised.
// The HTTP tags, the save synchronisation and the client's redirects parse every URL with it.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/file_name.h"

namespace velorin {

class CUrl : public CFileName {
public:
    // Parses; never fails (an unusable URL gives an empty host).
    explicit CUrl(const std::string& text);

    // With its "://"; empty when the URL has none.
    const std::string& getScheme() const { return scheme_; }
    // An IPv6 literal comes without its brackets.
    const std::string& getHost() const { return host_; }
    // The port text's leading digits as a number; 0 without a port (or one beyond 65535).
    uint16_t getPort() const;
    const std::string& getFragment() const { return fragment_; }
    // The query with its '?', or without it when asked for.
    std::string getQuery(bool withoutMark = false) const;
    // The request target: the path and the query. The fragment stays with the client and is never sent.
    std::string getRequestPath() const;
    // True when the scheme is https in any case: the client cannot speak TLS and never sends such a
    // request in the clear.
    bool isHttps() const;
    // True when the URL names a scheme other than http (https included).
    bool hasForeignScheme() const;

    // Drops "." segments and resolves ".." ones; a lead byte of a double-byte character keeps its
    // trail byte in its segment.
    static std::string normalizePath(const std::string& text);

    // A Location value resolved against this URL: complete URLs stand as they are; "//host/..."
    // takes this scheme; "/path" and relative paths keep this host and port.
    std::string resolve(const std::string& location) const;

private:
    std::string scheme_;
    std::string host_;
    std::string portText_;
    std::string query_;
    std::string fragment_;
};

// Appends the elements to `out` with the separator between them.
void joinStrings(const std::vector<std::string>& elements, std::string& out, const std::string& separator);

}  // namespace velorin
