/*
 * Each factory's create makes a new, closed object: a plain CFile or a CVelorinPackFile.
 */
#include "foundation/file_factory.h"

#include "foundation/pack_file.h"

namespace velorin {

std::shared_ptr<CFile> CFileFactory::create() { return std::make_shared<CFile>(); }

std::shared_ptr<CFile> CVelorinPackFileFactory::create() { return std::make_shared<CVelorinPackFile>(); }

}  // namespace velorin
