#include "devices/devices.h"

#include <dirent.h>
#include <expat.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/openat2.h>
#include <mntent.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <deque>
#include <filesystem>
#include <new>

#include "core/file_frame.h"
#include "core/file_names.h"
#include "core/texts.h"
#include "devices/mtp.h"

namespace mirovan {
namespace {

constexpr std::string_view garminNamespace = "http://www.garmin.com/xmlschemas/GarminDevice/v2";
constexpr std::string_view gpx11Identifier = "http://www.topografix.com/GPX/1/1";
// No GarminDevice.xml nests deeper than a handful of elements.
constexpr size_t deepestNesting = 64;

// The elements of GarminDevice.xml that say what the unit takes; every other one is passed over.
enum class Element : uint8_t {
    other, device, model, description, massStorageMode, dataType, name, file, fileFormat, identifier, location,
    path, fileExtension, transferDirection,
};

struct ElementWord {
    std::string_view word;
    Element element;
};
constexpr ElementWord elementWords[] = {
    {"Device", Element::device},
    {"Model", Element::model},
    {"Description", Element::description},
    {"MassStorageMode", Element::massStorageMode},
    {"DataType", Element::dataType},
    {"Name", Element::name},
    {"File", Element::file},
    {"Specification", Element::fileFormat},  // holds the Identifier of the file's format
    {"Identifier", Element::identifier},
    {"Location", Element::location},
    {"Path", Element::path},
    {"FileExtension", Element::fileExtension},
    {"TransferDirection", Element::transferDirection},
};

// Words of the model names of Garmin's handhelds and automotive units, which follow routes;
// the others (Edge, Forerunner, fenix ...) follow courses and tracks.
constexpr std::string_view routeFollowers[] = {
    "etrex", "gpsmap", "oregon", "montana", "dakota", "colorado", "rino", "foretrex", "nuvi", "n\xc3\xbcvi",
    "zumo", "z\xc5\xabmo", "drive", "dezl", "camper", "overlander", "astro", "alpha", "monterra", "streetpilot",
};

// Kernel and network file systems: never a device, and a network one may hang when looked at.
constexpr std::string_view notDevices[] = {
    "proc", "sysfs", "cgroup", "cgroup2", "devpts", "devtmpfs", "securityfs", "debugfs", "tracefs", "pstore",
    "bpf", "mqueue", "hugetlbfs", "configfs", "fusectl", "autofs", "binfmt_misc", "nsfs", "efivarfs", "rpc_pipefs",
    "nfs", "nfs4", "cifs", "smb3", "fuse.sshfs", "ramfs", "selinuxfs", "overlay", "squashfs",
};

std::string lowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = asciiLower(c);
    return lower;
}

class GarminParse {
public:
    explicit GarminParse(GarminDescription& description) : description_(description) {}

    int32_t run(std::string_view bytes, std::string& reason) {
        XML_Parser parser = XML_ParserCreateNS(nullptr, ' ');
        if (!parser) {
            reason = "out of memory";
            return 1;
        }
        parser_ = parser;
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, onStart, onEnd);
        XML_SetCharacterDataHandler(parser, onText);
        // A description declares no entities: one that does is refused before it can expand.
        XML_SetEntityDeclHandler(parser, onEntityDeclaration);
        XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
        const bool parsed = XML_Parse(parser, bytes.data(), int(std::min<size_t>(bytes.size(), 1u << 30)), 1) == XML_STATUS_OK;
        int32_t result = 0;
        if (!problem_.empty()) {
            reason = problem_;
            result = 1;
        } else if (!parsed) {
            reason = "line " + std::to_string(XML_GetCurrentLineNumber(parser)) + ", column " +
                     std::to_string(XML_GetCurrentColumnNumber(parser)) + ": " +
                     XML_ErrorString(XML_GetErrorCode(parser));
            result = 1;
        } else if (!sawDevice_) {
            reason = "not a Garmin device description";
            result = 1;
        }
        XML_ParserFree(parser);
        return result;
    }

private:
    static void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char**) {
        static_cast<GarminParse*>(data)->start(name);
    }
    static void XMLCALL onEnd(void* data, const XML_Char*) { static_cast<GarminParse*>(data)->end(); }
    static void XMLCALL onText(void* data, const XML_Char* text, int length) {
        GarminParse& self = *static_cast<GarminParse*>(data);
        if (self.gathering_) self.stop([&] { self.text_.append(text, size_t(length)); });
    }
    static void XMLCALL onEntityDeclaration(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                           const XML_Char*, const XML_Char*, const XML_Char*) {
        static_cast<GarminParse*>(data)->fail("entity declarations are not accepted");
    }

    void fail(std::string why) {
        if (problem_.empty()) problem_ = std::move(why);
        XML_StopParser(parser_, XML_FALSE);
    }
    // Runs `step`, stopping the parse when memory runs out.
    template <typename Step>
    void stop(Step step) {
        try {
            step();
        } catch (const std::bad_alloc&) {
            fail("out of memory");
        }
    }

    static Element elementOf(std::string_view qualified) {
        // "namespace local" for an element in a namespace, the bare name otherwise.
        const size_t blank = qualified.rfind(' ');
        if (blank == std::string_view::npos || qualified.substr(0, blank) != garminNamespace) return Element::other;
        const std::string_view local = qualified.substr(blank + 1);
        for (const ElementWord& word : elementWords)
            if (word.word == local) return word.element;
        return Element::other;
    }

    bool inside(std::initializer_list<Element> path) const {
        if (stack_.size() < path.size()) return false;
        return std::equal(path.begin(), path.end(), stack_.end() - std::ptrdiff_t(path.size()));
    }

    void start(const XML_Char* qualified) {
        if (stack_.size() >= deepestNesting) return fail("nested too deep");
        const Element element = elementOf(qualified);
        if (stack_.empty()) {
            if (element != Element::device) return fail("not a Garmin device description");
            sawDevice_ = true;
        }
        stop([&] { stack_.push_back(element); });
        if (!problem_.empty()) return;
        if (inside({Element::massStorageMode, Element::dataType, Element::file})) file_ = {};
        gathering_ = inside({Element::model, Element::description}) || inside({Element::dataType, Element::name}) ||
                     inside({Element::fileFormat, Element::identifier}) || inside({Element::location, Element::path}) ||
                     inside({Element::location, Element::fileExtension}) || inside({Element::file, Element::transferDirection});
        text_.clear();
    }

    void end() {
        if (stack_.empty()) return;
        stop([&] {
            if (inside({Element::device, Element::model, Element::description})) description_.model = text_;
            else if (inside({Element::massStorageMode, Element::dataType, Element::name})) dataType_ = text_;
            else if (inside({Element::file, Element::fileFormat, Element::identifier})) file_.identifier = text_;
            else if (inside({Element::file, Element::location, Element::path})) takePath();
            else if (inside({Element::file, Element::location, Element::fileExtension})) file_.extension = text_;
            else if (inside({Element::dataType, Element::file, Element::transferDirection})) file_.direction = text_;
            else if (inside({Element::massStorageMode, Element::dataType, Element::file})) addFile();
            else if (inside({Element::massStorageMode, Element::dataType})) dataType_.clear();
        });
        stack_.pop_back();
        gathering_ = false;
        text_.clear();
    }

    // A folder of the description names a place on the device: one that climbs out of it or
    // starts from the top of another tree makes the whole description unusable.
    void takePath() {
        file_.path = text_;
        bool leaves = text_.starts_with('/');
        for (size_t start = 0; !leaves && start <= text_.size();) {
            const size_t slash = std::min(text_.find('/', start), text_.size());
            leaves = std::string_view(text_).substr(start, slash - start) == "..";
            start = slash + 1;
        }
        if (leaves) fail(textWith(TextId::devicePathLeaves, text_));
    }

    void addFile() {
        if (file_.direction != "InputToUnit" && file_.direction != "InputOutput") return;
        const char* key = nullptr;
        if (dataType_ == "FIT_TYPE_6") key = "fit";
        else if (dataType_ == "GPSData" && file_.identifier == gpx11Identifier) key = "gpx11";
        else if (dataType_ == "FitnessCourses") key = "tcx";
        if (!key) return;
        auto& takes = description_.takes;
        if (std::any_of(takes.begin(), takes.end(), [&](const DeviceTarget& t) { return t.formatKey == key; })) return;
        std::string folder = file_.path;
        while (!folder.empty() && folder.back() == '/') folder.pop_back();
        takes.push_back({key, folder, file_.extension});
    }

    struct FileEntry {
        std::string identifier, path, extension, direction;
    };

    GarminDescription& description_;
    XML_Parser parser_ = nullptr;
    std::vector<Element> stack_;
    std::string text_;
    bool gathering_ = false;
    bool sawDevice_ = false;
    std::string dataType_;
    FileEntry file_;
    std::string problem_;
};

// The entry of `folder` named `name` without regard to case, "" when none.
std::string entryIgnoringCase(const std::string& folder, std::string_view name) {
    DIR* listing = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!listing) return {};
    std::string found;
    while (const dirent* entry = ::readdir(listing)) {
        if (equalsIgnoringCase(entry->d_name, name)) {
            found = entry->d_name;
            if (found == name) break;  // the exact spelling wins over another that differs in case
        }
    }
    ::closedir(listing);
    return found;
}

bool isKind(const std::string& path, mode_t kind) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && (status.st_mode & S_IFMT) == kind;
}

std::string joined(const std::string& root, std::string_view relative) {
    if (relative.empty()) return root;
    return root.empty() || root.back() == '/' ? root + std::string(relative) : root + "/" + std::string(relative);
}

bool garminAt(const std::string& root, Device& device) {
    const std::string descriptionPath = pathOnDevice(root, "Garmin/GarminDevice.xml");
    if (!isKind(descriptionPath, S_IFREG)) return false;
    std::string bytes;
    int error = 0;
    const bool read = readWholeFile(descriptionPath, bytes, &error);
    device = garminFromDescription(root, bytes, read ? "" : error ? std::strerror(error) : "empty", [&](const std::string& folder) {
        const std::string onDevice = pathOnDevice(root, folder);
        const std::string prefix = root.back() == '/' ? root : root + "/";
        return onDevice.substr(std::min(onDevice.size(), prefix.size()));
    });
    return true;
}

bool tomTomAt(const std::string& root, Device& device) {
    if (!isKind(pathOnDevice(root, "ttgo.bif"), S_IFREG)) return false;
    const std::string itineraries = pathOnDevice(root, "itn");
    if (!isKind(itineraries, S_IFDIR)) return false;
    device = {};
    device.kind = DeviceKind::tomtom;
    device.name = "TomTom";
    device.root = root;
    device.takes.push_back({"tomtom", itineraries.substr(itineraries.rfind('/') + 1), "itn"});
    return true;
}

}  // namespace

Device garminFromDescription(const std::string& root, std::string_view bytes, const std::string& readFailure,
                             const std::function<std::string(const std::string&)>& spelling) {
    Device device;
    device.kind = DeviceKind::garmin;
    device.root = root;
    device.name = "Garmin";
    if (!readFailure.empty()) {
        device.problem = "GarminDevice.xml: " + readFailure;
        return device;
    }
    GarminDescription description;
    if (parseGarminDevice(bytes, description, device.problem) != 0) {
        device.problem = "GarminDevice.xml: " + device.problem;
        return device;
    }
    if (!description.model.empty()) device.name = description.model;
    device.handheldOrAutomotive = description.handheldOrAutomotive;
    for (DeviceTarget& target : description.takes) {
        target.folder = spelling(target.folder);
        device.takes.push_back(std::move(target));
    }
    return device;
}

int32_t parseGarminDevice(std::string_view bytes, GarminDescription& description, std::string& reason) {
    description = {};
    try {
        GarminParse parse(description);
        if (parse.run(bytes, reason) != 0) {
            description = {};
            return 1;
        }
        const std::string model = lowerCase(description.model);
        description.handheldOrAutomotive = std::any_of(std::begin(routeFollowers), std::end(routeFollowers),
                                                       [&](std::string_view word) { return model.find(word) != std::string::npos; });
        return 0;
    } catch (const std::bad_alloc&) {
        description = {};
        reason = "out of memory";
        return 1;
    }
}

const DeviceTarget* preferredTarget(const Device& device) {
    if (!device.problem.empty()) return nullptr;
    for (const char* key : {"fit", "gpx11", "tcx", "tomtom"})
        for (const DeviceTarget& target : device.takes)
            if (target.formatKey == key) return &target;
    return nullptr;
}

bool prefersTrack(const Device& device) { return device.kind == DeviceKind::garmin && !device.handheldOrAutomotive; }

int32_t deviceWaypointBudget(const Device& device) {
    const DeviceTarget* target = preferredTarget(device);
    return target && target->formatKey == "tomtom" ? 48 : 0;
}

std::vector<std::string> mountedRoots(const std::string& mountTable) {
    std::vector<std::string> roots;
    FILE* table = ::setmntent(mountTable.c_str(), "r");
    if (!table) return roots;
    while (const mntent* entry = ::getmntent(table)) {
        const std::string_view type = entry->mnt_type ? entry->mnt_type : "";
        if (std::find(std::begin(notDevices), std::end(notDevices), type) != std::end(notDevices)) continue;
        if (entry->mnt_dir && *entry->mnt_dir) roots.emplace_back(entry->mnt_dir);
    }
    ::endmntent(table);
    return roots;
}

bool deviceAt(const std::string& root, Device& device) { return garminAt(root, device) || tomTomAt(root, device); }

std::vector<Device> findDevices(const std::vector<std::string>& extraRoots, const std::string& mountTable) {
    std::vector<std::string> roots = extraRoots;
    for (std::string& root : mountedRoots(mountTable)) roots.push_back(std::move(root));
    std::vector<std::string> seen;
    std::vector<Device> devices;
    for (std::string root : roots) {
        while (root.size() > 1 && root.back() == '/') root.pop_back();
        if (std::find(seen.begin(), seen.end(), root) != seen.end()) continue;
        seen.push_back(root);
        Device device;
        if (deviceAt(root, device)) devices.push_back(std::move(device));
    }
    return devices;
}

std::vector<std::string> gvfsRoots(const std::string& gvfsFolder) {
    std::vector<std::string> roots;
    if (gvfsFolder.empty()) return roots;
    std::error_code error;
    std::vector<std::filesystem::path> hosts;
    for (const auto& entry : std::filesystem::directory_iterator(gvfsFolder, error))
        if (entry.path().filename().string().starts_with("mtp:host=") && entry.is_directory(error)) hosts.push_back(entry.path());
    std::sort(hosts.begin(), hosts.end());
    for (const std::filesystem::path& host : hosts) {
        std::vector<std::string> storages;
        for (const auto& entry : std::filesystem::directory_iterator(host, error))
            if (entry.is_directory(error)) storages.push_back(entry.path().string());
        std::sort(storages.begin(), storages.end());
        roots.insert(roots.end(), storages.begin(), storages.end());
    }
    return roots;
}

std::string defaultGvfsFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime && *runtime ? joined(runtime, "gvfs") : std::string();
}

std::vector<Device> DeviceSearch::find() const {
    std::vector<Device> devices = findDevices(roots, mountTable);
    for (const std::string& root : gvfsRoots(gvfsFolder)) {
        Device device;
        const bool known = std::any_of(devices.begin(), devices.end(), [&](const Device& d) { return d.root == root; });
        if (known || !deviceAt(root, device)) continue;
        device.overMtp = true;
        devices.push_back(std::move(device));
    }
    if (mtp)
        for (Device& device : findMtpDevices(mtp, gvfsRoots(gvfsFolder))) devices.push_back(std::move(device));
    return devices;
}

std::string defaultMountTable() {
    const char* chosen = std::getenv("MIROVAN_MOUNT_TABLE");
    return chosen && *chosen ? chosen : "/proc/self/mounts";
}

std::string pathOnDevice(const std::string& root, std::string_view relative) {
    std::string path = root;
    bool matching = true;
    while (!relative.empty()) {
        const size_t slash = relative.find('/');
        const std::string_view part = relative.substr(0, slash);
        relative = slash == std::string_view::npos ? std::string_view() : relative.substr(slash + 1);
        if (part.empty()) continue;
        std::string spelt = matching ? entryIgnoringCase(path, part) : std::string();
        if (spelt.empty()) {
            matching = false;  // nothing below a missing folder exists either
            spelt = std::string(part);
        }
        path = joined(path, spelt);
    }
    return path;
}

namespace {

// Links followed in one resolution before it is taken for a loop, as the kernel counts them.
constexpr int longestLinkChain = 40;

// The non-empty parts of a '/'-separated path, "." left out.
std::deque<std::string> partsOf(std::string_view path) {
    std::deque<std::string> parts;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        if (!part.empty() && part != ".") parts.emplace_back(part);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return parts;
}

constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

}  // namespace

int32_t openFolderByWalk(int root, std::string_view relative, int& descriptor) {
    descriptor = -1;
    std::vector<int> opened;  // the folders walked into below the root, the deepest last
    const auto closeAll = [&] {
        for (const int folder : opened) ::close(folder);
        opened.clear();
    };
    int32_t failure = 0;
    try {
        std::deque<std::string> parts = partsOf(relative);
        int links = 0;
        while (!parts.empty() && failure == 0) {
            const std::string part = std::move(parts.front());
            parts.pop_front();
            const int current = opened.empty() ? root : opened.back();
            if (part == "..") {
                // The folder above is the one walked from: nothing above the root is reached.
                if (opened.empty()) failure = EXDEV;
                else {
                    ::close(opened.back());
                    opened.pop_back();
                }
                continue;
            }
            const int next = ::openat(current, part.c_str(), folderFlags | O_NOFOLLOW);
            if (next >= 0) {
                opened.push_back(next);
                continue;
            }
            const int openError = errno;
            char named[PATH_MAX];
            const ssize_t length = ::readlinkat(current, part.c_str(), named, sizeof named);
            if (length < 0) failure = openError;  // not a link: the open's own reason
            else if (size_t(length) >= sizeof named) failure = ENAMETOOLONG;
            else if (++links > longestLinkChain) failure = ELOOP;
            else if (named[0] == '/') failure = EXDEV;  // names a place from the top, not on the device
            else {
                // The link's parts, read from the folder that holds it, come in its place.
                std::deque<std::string> linked = partsOf(std::string_view(named, size_t(length)));
                parts.insert(parts.begin(), linked.begin(), linked.end());
            }
        }
        if (failure == 0 && opened.empty()) {
            descriptor = ::openat(root, ".", folderFlags);
            if (descriptor < 0) failure = errno;
        } else if (failure == 0) {
            descriptor = opened.back();
            opened.pop_back();
        }
    } catch (const std::bad_alloc&) {
        failure = ENOMEM;
    }
    closeAll();
    return failure;
}

int32_t openFolderBeneath(const std::string& root, std::string_view relative, int& descriptor) {
    descriptor = -1;
    const int rootFolder = ::open(root.c_str(), folderFlags);
    if (rootFolder < 0) return errno;
    int32_t failure = ENOSYS;
#ifdef SYS_openat2
    try {
        const std::string path = relative.empty() ? std::string(".") : std::string(relative);
        open_how how {};
        how.flags = folderFlags;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
        descriptor = int(::syscall(SYS_openat2, rootFolder, path.c_str(), &how, sizeof how));
        failure = descriptor >= 0 ? 0 : errno;
    } catch (const std::bad_alloc&) {
        failure = ENOMEM;
    }
#endif
    if (failure == ENOSYS) failure = openFolderByWalk(rootFolder, relative, descriptor);
    ::close(rootFolder);
    return failure;
}

}  // namespace mirovan
