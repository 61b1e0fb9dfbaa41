#pragma once
// Factories that make new, closed file objects. Loaders receive a factory rather than a file class, so
// the same loader reads plain files or game data from packs.
#include <memory>

#include "foundation/file.h"

namespace velorin {

class CFileFactory {
public:
    virtual ~CFileFactory() = default;
    // A new, closed CFile.
    virtual std::shared_ptr<CFile> create();
};

class CVelorinPackFileFactory : public CFileFactory {
public:
    // A new, closed CVelorinPackFile.
    std::shared_ptr<CFile> create() override;
};

}  // namespace velorin
