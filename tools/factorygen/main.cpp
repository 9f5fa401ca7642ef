// factorygen: makes the factory content.
//   factorygen OUTDIR             the IRs and the bank in OUTDIR, the bank naming OUTDIR's IRs
//   factorygen --install FROMDIR  copies the IRs made in FROMDIR into the Library folder's
//                                 factory folder and writes the bank there, naming them there
#include "platform/paths.h"
#include "tools/factorygen/factory_content.h"

#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

namespace {

std::string absolute_folder(const std::string& folder) {
    std::string path = std::filesystem::absolute(folder).lexically_normal().string();
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

int install(const std::string& from) {
    const std::string library = GetLibraryPath();
    if (library.empty()) throw std::runtime_error("The Library folder cannot be determined.");
    const std::string target = library + factorygen::kFactoryFolder;
    std::filesystem::create_directories(target);
    for (const std::string& name : factorygen::ir_file_names())
        std::filesystem::copy_file(absolute_folder(from) + name, target + name,
                                   std::filesystem::copy_options::overwrite_existing);
    factorygen::write_bank(target, target);
    std::cout << "Installed factory content: " << target << "\n";
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        if (argc == 3 && std::string(argv[1]) == "--install") return install(argv[2]);
        if (argc != 2 || argv[1][0] == '-') {
            std::cerr << "usage: factorygen OUTDIR | factorygen --install FROMDIR\n";
            return 2;
        }
        const std::string folder = absolute_folder(argv[1]);
        factorygen::write_irs(folder);
        factorygen::write_bank(folder, folder);
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "factorygen: " << e.what() << "\n";
        return 1;
    }
}
