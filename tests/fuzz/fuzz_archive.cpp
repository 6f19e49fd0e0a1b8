// A downloaded archive as a mirror may serve it: whatever it holds, its extraction writes
// only regular files and folders, and only below the destination folder.
#include "extract.h"
#include "fuzzfile.h"

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Everything below `folder`, which must be plain files and folders.
bool OnlyFilesAndFolders(const fs::path& folder) {
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::file_status status = it->symlink_status(error);
        if (!fs::is_regular_file(status) && !fs::is_directory(status)) return false;
    }
    return !error;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path archive = FuzzFile("archive.zip", data, size);
    const fs::path place = archive.parent_path();
    const fs::path out = place / "out";
    fs::remove_all(out);
    for (const char* mask : {"*", "quibo.ufp"}) {
        fs::copy_file(archive, place / "copy.zip", fs::copy_options::overwrite_existing);
        TMGCompress compress;
        compress.ProgressTarget = [](int percent) {
            if (percent < 0 || percent > 100) std::abort();
        };
        compress.Extract((place / "copy.zip").string(), (out / "sub").string(), mask);
        // Nothing beside the destination but what this target put there itself.
        for (const fs::directory_entry& entry : fs::directory_iterator(place))
            if (entry.path() != archive && entry.path() != out && entry.path() != place / "copy.zip")
                std::abort();
        if (!fs::exists(out)) continue;
        if (!OnlyFilesAndFolders(out)) std::abort();
        for (const fs::directory_entry& entry : fs::directory_iterator(out))
            if (entry.path() != out / "sub") std::abort();
    }
    fs::remove_all(out);
    return 0;
}
