/*
 * Turns the client's command-line argument into server parameters and builds the updater command
 * that fetches a pending question package.
 */
#include "commandline.h"

#include "cipher.h"
#include "text.h"

// The host, port and token are cleared together on any conversion error, and a port above 65535
// takes the same path, so the result is all three or none. The token is cut to its first 32
// characters; a shorter one is kept whole.
void ParseClientArgument(const std::string& argument, TAES_TCP_PARAMS& params) {
    std::string rest = argument;
    std::string left = CutToken(rest, '|');
    try {
        params.Host = CutToken(left, ':');
        const int32_t port = CutTokenInt(left, '|');
        if (port > 65535) throw EConvertError("port out of range");
        params.Port = static_cast<uint16_t>(port);
        params.ClientToken = rest.substr(0, 32);
    } catch (const EConvertError&) {
        params.Host.clear();
        params.Port = 0;
        params.ClientToken.clear();
    }
}

// appPath is joined without a separator. The key is reversed before use: LocalKey "abc" with
// package 7 names the file "cba_7.zqx".
std::vector<std::string> PackageHandOffCommand(const TAES_TCP_PARAMS& params, const std::string& appPath) {
    if (params.PackageNumber <= 0 || params.PackageInstalled) return {};
    const std::string reversedKey(params.LocalKey.rbegin(), params.LocalKey.rend());
    return {appPath + "quibo.exe", "/pkg", params.PackageLocation,
            reversedKey + "_" + std::to_string(params.PackageNumber) + ".zqx"};
}
