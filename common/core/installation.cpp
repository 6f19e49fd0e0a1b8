#include "installation.h"

#include "cipher.h"
#include "text.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

static std::string MachineIdentity() {
    for (const char* file : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::string id;
        if (std::getline(std::ifstream(file) >> std::ws, id) && !TrimBlanks(id).empty())
            return TrimBlanks(id);
    }
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    return host;
}

std::string LocalKeyFor(const std::string& appPath) {
    std::error_code ec;
    std::string folder = std::filesystem::weakly_canonical(appPath, ec).string();
    if (ec) folder = appPath;
    return MD5Hex("quibo installation|" + MachineIdentity() + "|" + folder);
}
