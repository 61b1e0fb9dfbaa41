#pragma once
// One part of a multipart/form-data body, and the writer that lays a list of parts out under a
// boundary of its own.
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/binary_stream.h"
#include "foundation/memory.h"

namespace velorin {

class CMimeMultiPart {
public:
    // A part with a text body.
    CMimeMultiPart(std::string header, std::string text);
    // A part with a memory body.
    CMimeMultiPart(std::string header, std::shared_ptr<CMemory> memory);
    virtual ~CMimeMultiPart() = default;

    // The part's header lines without the final line end.
    const std::string& getHeader() const { return header_; }
    // The bytes sent: the memory body when it holds any, else the text body.
    const uint8_t* getBody() const;
    uint32_t getBodySize() const;

private:
    std::string header_;
    std::string text_;
    std::shared_ptr<CMemory> memory_;
};

using MultiPartList = std::vector<std::shared_ptr<CMimeMultiPart>>;

// The header of a form field: Content-Disposition with the name and, for a file, the file name; a
// '"' or '\' in either is escaped with '\' so that it cannot end the quoted text early.
std::string makeFormDataHeader(const std::string& name, const std::string* fileName);

// Writes the parts, each as delimiter, line end, header, empty line, body, line end, then the
// closing delimiter, into the stream, and gives the boundary (without its leading dashes). The
// boundary is 32 random letters and digits, made again in the unlikely case that a part holds it.
void writeMultipartBody(std::string& boundary, const std::shared_ptr<CBinaryStream>& stream,
                        const MultiPartList& parts);
// The same with the random source given (tests make it repeatable).
void writeMultipartBody(std::string& boundary, const std::shared_ptr<CBinaryStream>& stream,
                        const MultiPartList& parts, std::mt19937& random);

}  // namespace velorin
