/*
 * Reads an ncdu JSON export in one pass into a FileTable, without building a document tree. read
 * looks at the first bytes for compressed or binary input, then runs a RapidJSON parse whose
 * events drive Handler. Handler keeps a stack of the open arrays, gathers each item's object in
 * info_ and, when the object ends, turns it into a folder, a record or a mere count. An event that
 * returns false stops the parse and leaves its reason in fault. After a complete parse, take
 * finishes the table and moves it out, so it can be called just once.
 */
#include "spacemap/NcduImport.h"

#include "common/OnThreads.h"
#include "platform/FolderWalker.h"
#include "spacemap/FileClassifier.h"
#include "spacemap/FileTable.h"
#include "spacemap/NcduInput.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <algorithm>
#include <rapidjson/error/error.h>
#include <rapidjson/reader.h>
#include <thread>
#include <tuple>
#include <sys/stat.h>
#include <vector>

namespace moravik::NcduImport {

namespace {

// Also the number of entries that may pass before a stop request is noticed, since count checks
// both together.
constexpr std::int64_t kProgressEvery = 4096;
constexpr std::size_t kMaxName = 65535; // what the name arena stores

enum class Key : std::uint8_t {
    Name,
    Asize,
    Dsize,
    Dev,
    Ino,
    Nlink,
    Hlnkc,
    ReadError,
    Excluded,
    Notreg,
    Items,
    Other
};
// Each key has its own bit in Info::seen.
constexpr unsigned bit(Key k) {
    return 1u << static_cast<unsigned>(k);
}

// Every item has several keys: told apart by their length and first letter, then compared
// with a length the compiler knows.
template <std::size_t N> Key when(std::string_view k, const char (&text)[N], Key key) {
    // Reads N - 1 bytes without looking at the size of k, so a call belongs under the case of
    // keyOf for exactly that length.
    return std::memcmp(k.data(), text, N - 1) == 0 ? key : Key::Other;
}

Key keyOf(std::string_view k) {
    switch (k.size()) {
    case 3:
        // The first letter only picks the candidate; the whole key is still compared, so an
        // unknown key of three letters ends as Other.
        return k[0] == 'd' ? when(k, "dev", Key::Dev) : when(k, "ino", Key::Ino);
    case 4:
        return when(k, "name", Key::Name);
    case 5:
        switch (k[0]) {
        case 'a':
            return when(k, "asize", Key::Asize);
        case 'd':
            return when(k, "dsize", Key::Dsize);
        case 'n':
            return when(k, "nlink", Key::Nlink);
        case 'h':
            return when(k, "hlnkc", Key::Hlnkc);
        case 'i':
            return when(k, "items", Key::Items);
        }
        return Key::Other;
    case 6:
        return when(k, "notreg", Key::Notreg);
    case 8:
        return when(k, "excluded", Key::Excluded);
    case 10:
        return when(k, "read_error", Key::ReadError);
    }
    return Key::Other;
}

// One item's object as read so far. seen tells a key that was given as 0 from one that was absent,
// which matters for dev: an absent one is taken from the enclosing folder.
struct Info {
    unsigned seen = 0;
    std::string_view name; // in the input's buffer (or the handler's copy of it)
    std::uint64_t asize = 0, dsize = 0, ino = 0, dev = 0;
    std::uint64_t nlink = 0;
    bool hlnkc = false, readError = false, notreg = false;
    bool excluded = false;
};

// Each event is judged by the state in a fixed order: first a value being skipped, then the
// metadata object, then an item's object, and last the innermost open array. The bottom of levels_
// is the export's outer array, and the levels above it are the folders from the root down to the
// current one.
class Handler {
public:
    Handler(NcduInput &stream, const Progress &progress, std::stop_token stop)
        : stream_(stream), progress_(progress), stop_(stop), names_(std::make_shared<NameArena>()),
          cursor_(*names_) {
        // A name may be read on one line and its item end on another.
        stream.keepAcrossBlocks(&info_.name, &nameCopy_);
    }

    // What the handler found wrong, or empty when the reader stopped on the syntax.
    std::string fault;
    // Set when the outer array closes; read asks for it besides the parser's own result.
    bool finished = false;

    // The RapidJSON SAX interface.
    bool Null() { return scalar(Scalar::Null); }
    bool Bool(bool b) {
        boolValue_ = b;
        return scalar(Scalar::Bool);
    }
    bool Int(int i) { return Int64(i); }
    bool Int64(std::int64_t i) {
        // Integers that are not negative all go through Uint64, so the checks in value deal with
        // one unsigned kind and one negative kind.
        if (i >= 0)
            return Uint64(static_cast<std::uint64_t>(i));
        return scalar(Scalar::Negative);
    }
    bool Uint(unsigned u) { return Uint64(u); }
    bool Uint64(std::uint64_t u) {
        uintValue_ = u;
        return scalar(Scalar::Unsigned);
    }
    // RapidJSON also reports an integer too large for 64 bits as a double, so Fraction stands for
    // both cases.
    bool Double(double) { return scalar(Scalar::Fraction); }
    bool RawNumber(const char *, rapidjson::SizeType, bool) { return scalar(Scalar::Fraction); }
    bool String(const char *s, rapidjson::SizeType length, bool) {
        // No copy is made: the text lies in the input's buffer. Whoever needs it later must copy
        // it, as scalar does with the program name, or have it kept across blocks like info_.name.
        stringValue_ = std::string_view(s, length);
        return scalar(Scalar::String);
    }
    bool StartObject();
    bool Key(const char *s, rapidjson::SizeType length, bool);
    bool EndObject(rapidjson::SizeType);
    bool StartArray();
    bool EndArray(rapidjson::SizeType);

    Result take();

    // Room for the records a file of `bytes` can hold, so that the table never doubles (and
    // holds two copies) while it grows; pages not yet written cost nothing.
    void reserveFor(std::int64_t bytes) {
        // Assumes about 40 bytes of input a record: 400,000,000 bytes reserve room for 10,000,000.
        // The cap of 2^28 records takes effect from about 10.7 GB.
        records_.reserve(static_cast<std::size_t>(std::min<std::int64_t>(bytes / 40, 1 << 28)));
    }

private:
    enum class Scalar { Null, Bool, Negative, Unsigned, Fraction, String };
    enum class Frame : std::uint8_t { Top, Folder };
    // One open array. For a folder, index is valid once its description has been read, and its
    // children take their parent id from it.
    struct Level {
        Frame frame;
        std::uint32_t index = 0; // Top: elements done; Folder: its id
        std::uint64_t device = 0;
        bool described = false; // Folder: its info object has been read
        bool excluded = false;
    };

    bool fail(std::string why) {
        fault = std::move(why);
        return false;
    }
    bool scalar(Scalar kind);
    bool value(Scalar kind);
    bool finishInfo();
    bool addFolder(const Info &info);
    bool addItem(const Info &info);
    bool validName(std::string_view name, bool root);
    bool count();
    void completeLinkCounts();

    NcduInput &stream_;
    const Progress &progress_;
    std::stop_token stop_;
    std::shared_ptr<NameArena> names_;
    // Initialized from *names_, so it must stay declared after it.
    NameArena::Cursor cursor_;
    std::vector<FileTable::Folder> folders_;
    std::vector<FileTable::Record> records_;
    std::vector<std::uint32_t> unreadableFolders_; // a read error on the folder itself
    std::vector<std::uint32_t> troubledFolders_;   // a folder holding an entry not read
    std::vector<FileTable::Identity> identities_;  // names of files with several; link count 0:
                                                   // not in the file
    std::vector<Level> levels_;
    int skipping_ = 0;    // depth of a value being passed over
    bool inMeta_ = false; // in the metadata object
    bool inInfo_ = false; // in an item's object
    // The last key read in the metadata object was the program's name.
    bool metaProgram_ = false;
    // The enum keyword is needed because the method Key hides the enumeration inside the class.
    enum Key key_ = Key::Other;
    Info info_;
    std::string nameCopy_;
    std::uint64_t uintValue_ = 0;
    bool boolValue_ = false;
    std::string_view stringValue_;
    std::int64_t entries_ = 0;
    Result result_;
};

bool Handler::count() {
    // Excluded, unreadable and special items count as well, so progress and stop requests keep
    // working through long runs that add no records.
    if (++entries_ % kProgressEvery != 0)
        return true;
    if (stop_.stop_requested())
        return fail("se ha detenido la lectura");
    if (progress_)
        progress_(entries_, static_cast<std::int64_t>(stream_.Tell()));
    return true;
}

bool Handler::scalar(Scalar kind) {
    // Skipped values must be passed over before any other state is looked at: they may sit inside
    // the metadata or an item's object, where they would be taken for its own.
    if (skipping_)
        return true;
    if (inMeta_) {
        if (metaProgram_ && kind == Scalar::String)
            result_.program = std::string(stringValue_);
        metaProgram_ = false;
        return true;
    }
    if (inInfo_)
        return value(kind);
    if (levels_.empty())
        return fail("no es una exportaci\u00f3n de ncdu: no empieza por \u00ab[\u00bb");
    Level &level = levels_.back();
    if (level.frame == Frame::Folder)
        return fail("se esperaba un elemento (un objeto o una carpeta) y hay un valor suelto");
    // The outer array holds the major version, the minor version, the metadata object and the root
    // folder, at positions 0 to 3. A plain value moves the position on here; EndObject does it for
    // the metadata and EndArray for the root folder.
    switch (level.index++) {
    case 0:
        if (kind != Scalar::Unsigned)
            return fail("no es una exportaci\u00f3n de ncdu: falta el n\u00famero de versi\u00f3n");
        if (uintValue_ != 1)
            return fail("la versi\u00f3n " + std::to_string(uintValue_) +
                        " del formato no se puede leer (solo la 1)");
        return true;
    case 1:
        if (kind != Scalar::Unsigned)
            return fail("no es una exportaci\u00f3n de ncdu: falta la versi\u00f3n menor");
        return true;
    case 2:
        return fail("faltan los datos de la exportaci\u00f3n (un objeto)");
    case 3:
        return fail("falta la carpeta analizada");
    default:
        return true; // later elements are the writer's own
    }
}

bool Handler::value(Scalar kind) {
    // The kind is checked before the limit because uintValue_ still holds an earlier number when
    // the current value is not an unsigned one.
    const auto unsignedUpTo = [&](std::uint64_t limit, std::uint64_t &into) {
        if (kind == Scalar::Negative)
            return fail("un n\u00famero negativo donde solo cabe uno positivo");
        if (kind == Scalar::Fraction)
            return fail("un n\u00famero que no es entero o no cabe en 64 bits");
        if (kind != Scalar::Unsigned)
            return fail("se esperaba un n\u00famero");
        if (uintValue_ > limit)
            return fail("un n\u00famero demasiado grande (" + std::to_string(uintValue_) + ")");
        into = uintValue_;
        return true;
    };
    const auto flag = [&](bool &into) {
        if (kind != Scalar::Bool)
            return fail("se esperaba true o false");
        into = boolValue_;
        return true;
    };
    // Sizes end up in signed 64-bit fields, where a larger value would turn negative.
    constexpr auto kMaxSize = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    switch (key_) {
    case Key::Name:
        if (kind != Scalar::String)
            return fail("el nombre no es un texto");
        info_.name = stringValue_;
        return true;
    case Key::Asize:
        return unsignedUpTo(kMaxSize, info_.asize);
    case Key::Dsize:
        return unsignedUpTo(kMaxSize, info_.dsize);
    case Key::Dev:
        return unsignedUpTo(std::numeric_limits<std::uint64_t>::max(), info_.dev);
    case Key::Ino:
        return unsignedUpTo(std::numeric_limits<std::uint64_t>::max(), info_.ino);
    // Limited to 32 bits because addItem narrows it to the identity's link count.
    case Key::Nlink:
        return unsignedUpTo(std::numeric_limits<std::uint32_t>::max(), info_.nlink);
    case Key::Hlnkc:
        return flag(info_.hlnkc);
    case Key::ReadError:
        return flag(info_.readError);
    case Key::Notreg:
        return flag(info_.notreg);
    case Key::Excluded:
        if (kind != Scalar::String)
            return fail("\u00abexcluded\u00bb no es un texto");
        // The text itself is not looked at: whatever the reason given, the item counts as
        // excluded.
        info_.excluded = true;
        return true;
    case Key::Items:
    case Key::Other:
        return true;
    }
    return true;
}

bool Handler::StartObject() {
    if (skipping_ || inMeta_) {
        // skipping_ is a depth, raised at each opening bracket and lowered at each closing one. An
        // unknown key with the value {"a":[1]} takes it through 1, 2, 1 and 0, and reading goes on
        // after the matching end.
        ++skipping_;
        return true;
    }
    if (inInfo_) {
        // Known keys hold simple values, except items, whose content is passed over like that of
        // an unknown key.
        if (key_ != Key::Other && key_ != Key::Items)
            return fail("un objeto donde se esperaba un valor simple");
        ++skipping_;
        return true;
    }
    if (levels_.empty())
        return fail("no es una exportaci\u00f3n de ncdu: no empieza por \u00ab[\u00bb");
    Level &level = levels_.back();
    if (level.frame == Frame::Top) {
        if (level.index == 2) {
            inMeta_ = true;
            return true;
        }
        if (level.index < 2)
            return fail("no es una exportaci\u00f3n de ncdu: falta el n\u00famero de versi\u00f3n");
        if (level.index == 3)
            return fail("la carpeta analizada no es una lista (\u00ab[\u00bb)");
        ++skipping_;
        return true;
    }
    // An excluded folder has no id, so anything after its description would have no parent to be
    // attached to.
    if (level.excluded)
        return fail("una carpeta excluida tiene contenido");
    inInfo_ = true;
    // Cleared for each object, or the flags and seen bits of the item before would leak into this
    // one.
    info_ = Info{};
    return true;
}

bool Handler::Key(const char *s, rapidjson::SizeType length, bool) {
    if (skipping_)
        return true;
    if (inMeta_) {
        metaProgram_ = std::string_view(s, length) == "progname";
        return true;
    }
    key_ = keyOf(std::string_view(s, length));
    // A known key may appear once an object, since a second value would silently replace the
    // first. Unknown keys are not tracked and may repeat.
    if (key_ != Key::Other) {
        if (info_.seen & bit(key_))
            return fail("la clave \u00ab" + std::string(s, length) + "\u00bb est\u00e1 repetida");
        info_.seen |= bit(key_);
    }
    return true;
}

bool Handler::EndObject(rapidjson::SizeType) {
    if (skipping_) {
        --skipping_;
        return true;
    }
    if (inMeta_) {
        inMeta_ = false;
        // Moves from position 2 to 3, where the root folder's array is expected.
        ++levels_.back().index;
        return true;
    }
    inInfo_ = false;
    return finishInfo();
}

bool Handler::StartArray() {
    if (skipping_ || inMeta_) {
        ++skipping_;
        return true;
    }
    if (inInfo_) {
        if (key_ != Key::Other && key_ != Key::Items)
            return fail("una lista donde se esperaba un valor simple");
        ++skipping_;
        return true;
    }
    if (levels_.empty()) {
        levels_.push_back({Frame::Top});
        return true;
    }
    Level &level = levels_.back();
    if (level.frame == Frame::Top) {
        if (level.index < 2)
            return fail("no es una exportaci\u00f3n de ncdu: falta el n\u00famero de versi\u00f3n");
        if (level.index == 2)
            return fail("faltan los datos de la exportaci\u00f3n (un objeto)");
        // Arrays after the root folder belong to the writer and are passed over, as StartObject
        // does with objects there.
        if (level.index > 3) {
            ++skipping_;
            return true;
        }
        levels_.push_back({Frame::Folder, 0, 0});
        return true;
    }
    // The description must come first: it gives the folder the id that its sub-folders and files
    // refer to.
    if (!level.described)
        return fail("una carpeta no empieza por su descripci\u00f3n");
    if (level.excluded)
        return fail("una carpeta excluida tiene contenido");
    // A sub-folder starts with its parent's device and keeps it unless its own description gives
    // another. level must not be used after this push, which may move the vector's elements.
    levels_.push_back({Frame::Folder, 0, level.device});
    return true;
}

bool Handler::EndArray(rapidjson::SizeType) {
    if (skipping_) {
        --skipping_;
        return true;
    }
    Level &level = levels_.back();
    if (level.frame == Frame::Top) {
        // The position reaches 4 only when the root folder's array has closed.
        if (level.index < 4)
            return fail("falta la carpeta analizada");
        levels_.pop_back();
        finished = true;
        return true;
    }
    if (!level.described)
        return fail("una carpeta vac\u00eda, sin su descripci\u00f3n");
    levels_.pop_back();
    // True just for the root folder, the one whose array lies directly in the outer one.
    if (levels_.back().frame == Frame::Top)
        ++levels_.back().index;
    return true;
}

bool Handler::validName(std::string_view name, bool root) {
    // Tested apart from the empty name, so that a missing key and an empty text get different
    // messages.
    if (!(info_.seen & bit(Key::Name)))
        return fail("un elemento sin nombre (\u00abname\u00bb)");
    if (name.empty())
        return fail("un elemento con el nombre vac\u00edo");
    if (name.size() > kMaxName)
        return fail("un nombre de m\u00e1s de 65.535 bytes");
    if (name.find('\0') != std::string::npos)
        return fail("un nombre con un car\u00e1cter nulo");
    // The root's name may be a whole path, so the checks for a slash and the dot names are for the
    // other entries alone. The message shows at most 200 bytes of the name.
    if (!root && (name.find('/') != std::string::npos || name == "." || name == ".."))
        return fail("el nombre \u00ab" + std::string(name.substr(0, 200)) +
                    "\u00bb no es el de un elemento de una carpeta");
    return true;
}

bool Handler::finishInfo() {
    Level &level = levels_.back();
    // The first object in a folder's array describes the folder and the later ones are its items:
    // in [{"name":"a"},{"name":"b"}], a is the folder and b a file in it.
    if (!level.described)
        return addFolder(info_);
    return addItem(info_);
}

bool Handler::addFolder(const Info &info) {
    Level &level = levels_.back();
    // The stack then holds the outer array and this folder, nothing else.
    const bool root = levels_.size() == 2;
    if (!validName(info.name, root))
        return false;
    level.described = true;
    if (info.seen & bit(Key::Dev))
        level.device = info.dev;
    // Leaves before an id is given out: an excluded folder is counted but has no entry in the
    // table.
    if (info.excluded) {
        if (root)
            return fail("la carpeta analizada est\u00e1 excluida: no hay nada que mostrar");
        level.excluded = true;
        ++result_.excluded;
        return count();
    }
    // A record packs its folder id below its category bits, so an id above kFolderMask would spill
    // into them. An id equal to the mask still fits.
    if (folders_.size() > FileTable::kFolderMask)
        return fail("demasiadas carpetas (m\u00e1s de " + std::to_string(FileTable::kFolderMask) +
                    ")");
    const std::uint32_t name = cursor_.append(info.name);
    if (name == NameArena::kInvalid)
        return fail("los nombres suman m\u00e1s de 4 GiB");
    const auto id = static_cast<std::uint32_t>(folders_.size());
    // The root is its own parent, the mark by which FolderIndex tells it from a sub-folder.
    // Another folder's parent is the level just below it on the stack, described earlier, so a
    // parent's id is smaller than its children's.
    const std::uint32_t parent = root ? id : levels_[levels_.size() - 2].index;
    folders_.push_back({parent, name});
    level.index = id;
    if (root)
        result_.root = std::string(info.name);
    ++result_.folders;
    // The folder stays in the table with whatever content was listed, and its id is remembered for
    // computeFolderTotals.
    if (info.readError) {
        ++result_.scan.skipped;
        unreadableFolders_.push_back(id);
    }
    return count();
}

bool Handler::addItem(const Info &info) {
    if (!validName(info.name, false))
        return false;
    const Level &level = levels_.back();
    if (info.excluded) {
        ++result_.excluded;
        return count();
    }
    // An unreadable item gets no record; its folder is noted instead. This comes before the notreg
    // test, so an item with both flags counts as skipped.
    if (info.readError) {
        ++result_.scan.skipped;
        troubledFolders_.push_back(level.index);
        return count();
    }
    if (info.notreg) {
        ++result_.others;
        return count();
    }
    // Every name of a file with several is a row, as in a scan; the table counts it once.
    if ((info.hlnkc || info.nlink > 1) && (info.seen & bit(Key::Ino)))
        identities_.push_back({records_.size(),
                               (info.seen & bit(Key::Dev)) ? info.dev : level.device, info.ino,
                               static_cast<std::uint32_t>(info.nlink)});
    // The identity just stored refers to records_.size(), so this item's record must be the next
    // one pushed. If its name does not fit, the whole read fails and the identity is never used.
    const std::uint32_t name = cursor_.append(info.name);
    if (name == NameArena::kInvalid)
        return fail("los nombres suman m\u00e1s de 4 GiB");
    // The category comes after the reading, on every core.
    records_.push_back({static_cast<std::int64_t>(info.dsize), level.index, name});
    return count();
}

void Handler::completeLinkCounts() {
    // Where the writer gave no link count (ncdu 1.x before minor 2, gdu), the names in the file
    // are those known; and every name after a file's first is a shared link.
    std::sort(identities_.begin(), identities_.end(),
              [](const FileTable::Identity &a, const FileTable::Identity &b) {
                  // Brings all the names of one file together, since an inode number identifies a
                  // file only within its device. Each identity carries its record's index, so
                  // their order is free to change.
                  return std::tie(a.device, a.inode) < std::tie(b.device, b.inode);
              });
    // Each round handles one file's run of names. Three names without a link count add 2 shared
    // links and get the count 3; a single name marked as a hard link gets 2, since another name
    // must exist outside the export. A count of 2 or more from the export is kept.
    for (std::size_t begin = 0; begin < identities_.size();) {
        std::size_t end = begin + 1;
        while (end < identities_.size() && identities_[end].device == identities_[begin].device &&
               identities_[end].inode == identities_[begin].inode)
            ++end;
        result_.sharedLinks += static_cast<std::int64_t>(end - begin - 1);
        for (std::size_t k = begin; k < end; ++k)
            if (identities_[k].linkCount < 2)
                identities_[k].linkCount =
                    static_cast<std::uint32_t>(std::max<std::size_t>(2, end - begin));
        begin = end;
    }
}

// Each record's category from its name, in parts on up to `threads` threads.
void classify(std::vector<FileTable::Record> &records, const NameArena &names, unsigned threads) {
    // A part gets at least 65,536 records, unless there is just one part. With 200,000 records and
    // 8 threads there are 3 parts, split at 66,666 and 133,333. They share no record, so they need
    // no lock.
    const std::size_t n = records.size();
    const std::size_t parts =
        std::max<std::size_t>(1, std::min<std::size_t>(threads, n / (64 * 1024)));
    const auto part = [&](std::size_t k) noexcept {
        for (std::size_t i = n * k / parts, end = n * (k + 1) / parts; i < end; ++i) {
            FileTable::Record &r = records[i];
            // The bits are added with an or, which relies on addItem having left them zero; a
            // second run could mix two categories.
            r.folderAndCategory |=
                static_cast<std::uint32_t>(FileClassifier::category(names.at(r.name)))
                << FileTable::kCategoryShift;
        }
    };
    onThreads(parts, static_cast<unsigned>(parts), part);
}

// The order matters. Categories need the names before they move into the table, and link counts
// must be complete before identify. The identities hold record indices in reading order, so
// identify must come before the sort moves the records.
Result Handler::take() {
    const unsigned threads = FileSystem::defaultWorkerCount();
    completeLinkCounts();
    classify(records_, *names_, threads);
    FileTable table(std::move(names_), std::move(folders_), std::move(records_));
    table.identify(identities_);
    identities_ = {};
    table.computeFolderTotals(unreadableFolders_, troubledFolders_, threads);
    table.sortBySizeDescending(threads);
    result_.scan.files = std::move(table);
    return std::move(result_);
}

// Used when the handler gave no reason of its own. Codes not listed, such as that of an invalid
// value, get the general message.
std::string syntaxFault(rapidjson::ParseErrorCode code) {
    switch (code) {
    case rapidjson::kParseErrorDocumentEmpty:
        return "el archivo est\u00e1 vac\u00edo";
    case rapidjson::kParseErrorDocumentRootNotSingular:
        return "hay texto despu\u00e9s del final de la exportaci\u00f3n";
    case rapidjson::kParseErrorStringUnicodeSurrogateInvalid:
    case rapidjson::kParseErrorStringUnicodeEscapeInvalidHex:
    case rapidjson::kParseErrorStringEscapeInvalid:
    case rapidjson::kParseErrorStringInvalidEncoding:
        return "un texto con un car\u00e1cter de control sin escapar o un escape no v\u00e1lido";
    case rapidjson::kParseErrorStringMissQuotationMark:
        return "un texto sin cerrar";
    case rapidjson::kParseErrorNumberTooBig:
    case rapidjson::kParseErrorNumberMissFraction:
    case rapidjson::kParseErrorNumberMissExponent:
        return "un n\u00famero no v\u00e1lido";
    case rapidjson::kParseErrorObjectMissName:
    case rapidjson::kParseErrorObjectMissColon:
    case rapidjson::kParseErrorObjectMissCommaOrCurlyBracket:
        return "un objeto mal formado";
    case rapidjson::kParseErrorArrayMissCommaOrSquareBracket:
        return "una lista mal formada";
    default:
        return "no es JSON v\u00e1lido";
    }
}

} // namespace

Result read(std::FILE *in, const Progress &progress, std::stop_token stop) {
    // Declared outside the try block, so that the catch can still fill and return it.
    Result failed;
    try {
        NcduInput stream(in);
        const std::string head = stream.head();
        const auto starts = [&head](std::string_view magic) {
            // A head shorter than the magic compares as different, so short or empty input falls
            // through to the parser, which reports it.
            return head.compare(0, magic.size(), magic) == 0;
        };
        const bool zstdInput = starts("\x28\xb5\x2f\xfd");
        if (zstdInput)
            stream.startDecompressing();
        if (starts("\x1f\x8b")) {
            failed.error = "El archivo est\u00e1 comprimido con gzip: descompr\u00edmalo "
                           "antes (\u00abgunzip ARCHIVO\u00bb) y abra el resultado.";
            return failed;
        }
        if (starts("\xbf"
                   "ncduEX1")) {
            failed.error = "Es una exportaci\u00f3n binaria de ncdu (\u00abncdu -O\u00bb); "
                           "Moravik lee la de JSON: \u00abncdu -f ARCHIVO -o nuevo.json\u00bb "
                           "la convierte.";
            return failed;
        }
        Handler handler(stream, progress, stop);
        // Reserves only for a plain regular file. A compressed file's size says little about its
        // number of records, and a pipe has no size to go by.
        if (struct stat st{}; !zstdInput && ::fstat(::fileno(in), &st) == 0 && S_ISREG(st.st_mode))
            handler.reserveFor(st.st_size);
        rapidjson::Reader reader;
        // In-situ parsing unescapes strings inside the input's buffer instead of copying them. The
        // iterative parser keeps its nesting on the heap, so deeply nested folders cannot overflow
        // the call stack.
        const rapidjson::ParseResult parsed =
            reader.Parse<rapidjson::kParseInsituFlag | rapidjson::kParseIterativeFlag>(stream,
                                                                                       handler);
        // Asked first: input that could not be read also looks like broken JSON, and the parser's
        // message would hide the real cause.
        if (!stream.failure().empty()) {
            failed.error = stream.failure();
            return failed;
        }
        if (parsed.IsError() || !handler.finished) {
            // The handler's own reason comes first, since the parser then reports no more than
            // that it was stopped. Input that ran out comes before the syntax messages, except
            // when it was empty, which has its own text.
            std::string why =
                !handler.fault.empty() ? handler.fault
                : (stream.exhausted() && parsed.Code() != rapidjson::kParseErrorDocumentEmpty)
                    ? "el archivo termina antes de tiempo (\u00bfest\u00e1 incompleto?)"
                    : syntaxFault(parsed.Code());
            failed.error = "El an\u00e1lisis no se puede abrir: " + why + ", en la l\u00ednea " +
                           std::to_string(stream.line()) + " (byte " +
                           std::to_string(parsed.Offset() ? parsed.Offset() : stream.Tell()) + ").";
            return failed;
        }
        return handler.take();
    } catch (const std::bad_alloc &) {
        // The handler and its partial table are already destroyed here, so their memory is free
        // again when the message is built.
        failed.scan.outOfMemory = true;
        failed.error = "No hay memoria suficiente para abrir este an\u00e1lisis.";
        return failed;
    }
}

Result readPath(const std::string &path, const Progress &progress, std::stop_token stop) {
    // Standard input is not opened here and so is not closed either.
    if (path == "-")
        return read(stdin, progress, stop);
    // The e sets close-on-exec, so a program started meanwhile does not inherit the open file.
    std::FILE *in = std::fopen(path.c_str(), "rbe");
    if (!in) {
        Result failed;
        failed.error = errno == EACCES   ? "No hay permiso para leer el archivo."
                       : errno == EISDIR ? "Es una carpeta, no un an\u00e1lisis exportado."
                                         : "No se puede abrir el archivo.";
        return failed;
    }
    Result result = read(in, progress, stop);
    std::fclose(in);
    return result;
}

} // namespace moravik::NcduImport
