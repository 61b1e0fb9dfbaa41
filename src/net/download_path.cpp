#include "net/download_path.h"

#include "foundation/text.h"
#include "platform/charset.h"

namespace velorin {

bool resolveDownloadPath(const std::string& saveDirectory, const std::string& name, std::string& path) {
    if (name.empty() || name[0] == '\\' || name[0] == '/' || name.find(':') != std::string::npos) return true;
    const int kind = platform::gameCharset();
    std::string component;
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == '\\' || name[i] == '/') {
            if (component == "..") return true;
            component.clear();
            continue;
        }
        int trail = 0;
        if (isLeadByte(static_cast<unsigned char>(name[i]), &trail, kind)) {
            const size_t end = i + 1 + static_cast<size_t>(trail) < name.size() ? i + 1 + static_cast<size_t>(trail)
                                                                                 : name.size();
            component.append(name, i, end - i);
            i = end - 1;
            continue;
        }
        component += name[i];
    }
    path = saveDirectory.empty() ? name : saveDirectory + "\\" + name;
    return false;
}

}  // namespace velorin
