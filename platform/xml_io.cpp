#include "platform/xml_io.h"

#include "platform/prefs.h"
#include "platform/prefs_file.h"

#include <tinyxml.h>

#include <atomic>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool is_ascii_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
}

// TinyXML drops a text of white space only; such a value is kept in a CDATA section, which
// it reads back byte for byte.
bool needs_cdata(const std::string& value) {
    return !value.empty() && value.find_first_not_of(" \t\r\n") == std::string::npos;
}

// Line ends as TinyXML's own file loader leaves them.
std::string normalise_line_ends(const std::string& bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r') {
            text.push_back(bytes[i]);
            continue;
        }
        text.push_back('\n');
        if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    }
    return text;
}

std::atomic<std::uint64_t> parses{0};

// True when elements nest deeper than `limit` anywhere in the text. Comments, CDATA sections,
// declarations and processing instructions are skipped whole; an unterminated one ends the
// scan (the parser then refuses the text anyway).
bool nests_deeper_than(const std::string& text, int limit) {
    int depth = 0;
    std::size_t i = 0;
    const auto skip_past = [&](const char* end) {
        const std::size_t at = text.find(end, i);
        i = at == std::string::npos ? text.size() : at + std::char_traits<char>::length(end);
    };
    while ((i = text.find('<', i)) != std::string::npos) {
        if (text.compare(i, 4, "<!--") == 0) {
            skip_past("-->");
        } else if (text.compare(i, 9, "<![CDATA[") == 0) {
            skip_past("]]>");
        } else if (text.compare(i, 2, "<?") == 0) {
            skip_past("?>");
        } else if (text.compare(i, 2, "<!") == 0) {
            skip_past(">");
        } else if (text.compare(i, 2, "</") == 0) {
            if (depth > 0) --depth;
            skip_past(">");
        } else {
            const std::size_t close = text.find('>', i);
            if (close == std::string::npos) return false;
            if (text[close - 1] != '/' && ++depth > limit) return true;
            i = close + 1;
        }
    }
    return false;
}

} // namespace

CXmlIO::CXmlIO() : CXmlIO(platform::preferences_file_path()) {}

CXmlIO::CXmlIO(std::string path) : CXmlIO(path, platform::read_whole_file(path)) {}

CXmlIO::CXmlIO(std::string path, platform::FileBytes file)
    : document_(std::make_unique<TiXmlDocument>()), path_(std::move(path)) {
    if (file.state == platform::FileBytes::State::TooLarge) {
        load_ = Load::Unparsable;
        oversized_ = true;
        return;
    }
    if (file.state == platform::FileBytes::State::Missing) {
        load_ = Load::Missing;
        return;
    }
    if (file.state == platform::FileBytes::State::Unreadable ||
        file.state == platform::FileBytes::State::NotRegular ||
        file.state == platform::FileBytes::State::Refused) {
        load_ = Load::Unreadable;
        return;
    }
    if (file.bytes.empty()) {
        load_ = Load::Empty;
        return;
    }
    // Values are paths and names: leading and repeated spaces are part of them.
    TiXmlBase::SetCondenseWhiteSpace(false);
    const std::string text = normalise_line_ends(file.bytes);
    const bool too_deep = nests_deeper_than(text, kMaxDepth);
    if (!too_deep) {
        ++parses;
        document_->Parse(text.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
    }
    if (too_deep || document_->Error() || document_->RootElement() == nullptr) {
        // A half-parsed document would hand out cut values and lose the rest on the next
        // write: nothing of it is used.
        document_ = std::make_unique<TiXmlDocument>();
        load_ = Load::Unparsable;
        unparsable_bytes_ = std::move(file.bytes);
        return;
    }
    load_ = Load::Parsed;
}

CXmlIO::~CXmlIO() = default;

std::uint64_t CXmlIO::parse_count() {
    return parses.load();
}

std::map<std::string, std::string> CXmlIO::values() const {
    std::map<std::string, std::string> found;
    const TiXmlElement* root = document_->RootElement();
    if (root == nullptr) return found;
    for (const TiXmlElement* entry = root->FirstChildElement(); entry != nullptr;
         entry = entry->NextSiblingElement()) {
        const TiXmlNode* first = entry->FirstChild();
        found.emplace(entry->ValueStr(), first != nullptr ? first->ValueStr() : std::string());
    }
    return found;
}

bool CXmlIO::has_root() const {
    return document_->RootElement() != nullptr;
}

std::string CXmlIO::element_name(const std::string& key, const std::string& value_name) {
    std::string name = key + ":" + value_name;
    for (char& c : name)
        if (c == '\\') c = ':';
    return name;
}

bool CXmlIO::valid_element_name(const std::string& name) {
    if (name.empty() || !(is_ascii_letter(name[0]) || name[0] == '_')) return false;
    for (const char c : name) {
        if (!(is_ascii_letter(c) || is_ascii_digit(c) || c == '_' || c == '-' || c == '.' || c == ':'))
            return false;
    }
    return true;
}

bool CXmlIO::GetValue(const std::string& key, const std::string& value_name, std::string& out) const {
    const TiXmlElement* root = document_->RootElement();
    if (root == nullptr) return false;
    const TiXmlElement* entry = root->FirstChildElement(element_name(key, value_name));
    if (entry == nullptr) return false;
    out.clear();
    if (const TiXmlNode* first = entry->FirstChild()) out = first->ValueStr();
    return true;
}

bool CXmlIO::SetValue(const std::string& key, const std::string& value_name, const std::string& value) {
    return SetValues(key, {{value_name, value}});
}

bool CXmlIO::SetValues(const std::string& key,
                       const std::vector<std::pair<std::string, std::string>>& values) {
    if (load_ == Load::Unreadable || path_.empty()) return false;
    for (const auto& [value_name, value] : values)
        if (!valid_element_name(element_name(key, value_name))) return false;

    bool changed = false;
    for (const auto& [value_name, value] : values)
        changed = set_text(element_name(key, value_name), value) || changed;
    if (!changed) return true;

    TiXmlPrinter printer;
    document_->Accept(&printer);
    return save(std::string(printer.CStr(), printer.Size()));
}

bool CXmlIO::set_text(const std::string& name, const std::string& value) {
    TiXmlElement* root = document_->RootElement();
    if (root == nullptr) {
        document_->LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
        root = document_->LinkEndChild(new TiXmlElement("Registry"))->ToElement();
    }
    TiXmlElement* entry = root->FirstChildElement(name);
    const bool added = entry == nullptr;
    if (added) entry = root->LinkEndChild(new TiXmlElement(name))->ToElement();

    TiXmlNode* first = entry->FirstChild();
    // An element whose text already reads back as the value stays as it is.
    const bool same =
        first == nullptr ? value.empty() : first->ToText() != nullptr && first->ValueStr() == value;
    if (same && !added) return false;

    TiXmlText text(value);
    text.SetCDATA(needs_cdata(value));
    if (first != nullptr)
        entry->ReplaceChild(first, text);
    else
        entry->InsertEndChild(text);
    return true;
}

bool CXmlIO::AppendMissing(const CXmlIO& defaults, std::vector<std::string>& added,
                           const std::function<bool(const std::string& element)>& skip) {
    TiXmlElement* root = document_->RootElement();
    const TiXmlElement* source = defaults.document_->RootElement();
    if (root == nullptr || source == nullptr) return false;
    for (const TiXmlElement* entry = source->FirstChildElement(); entry != nullptr;
         entry = entry->NextSiblingElement()) {
        if (root->FirstChildElement(entry->ValueStr()) != nullptr) continue;
        if (skip && skip(entry->ValueStr())) continue;
        root->InsertEndChild(*entry);
        added.push_back(entry->ValueStr());
    }
    if (added.empty()) return true;
    TiXmlPrinter printer;
    document_->Accept(&printer);
    return save(std::string(printer.CStr(), printer.Size()));
}

bool CXmlIO::Replace(const std::string& bytes) {
    if (load_ == Load::Unreadable || path_.empty()) return failed(0);
    return save(bytes);
}

bool CXmlIO::failed(int error) {
    write_failure_ = error == EACCES || error == EPERM || error == EROFS ? WriteFailure::FolderNotWritable
                                                                         : WriteFailure::Other;
    return false;
}

bool CXmlIO::refused(platform::WriteTarget::Refused kind, std::string refusal) {
    write_failure_ = WriteFailure::Refused;
    refused_ = kind;
    refusal_ = std::move(refusal);
    return false;
}

bool CXmlIO::replace_file(const std::string& bytes) {
    platform::AtomicFileReplacement replacement(path_);
    // A refused target is no folder that refuses new files: the refusal names what is in the way.
    if (replacement.refused() != platform::WriteTarget::Refused::No)
        return refused(replacement.refused(), replacement.failure());
    if (replacement.write(bytes.data(), bytes.size()) && replacement.commit()) return true;
    return failed(errno);
}

std::string CXmlIO::kept_copy_name(const std::string& path, int index) {
    std::string name = path + ".bad";
    if (index != 0) name.append(".").append(std::to_string(index));
    return name;
}

bool CXmlIO::save(const std::string& bytes) {
    kept_copy_.clear();
    write_failure_ = WriteFailure::None;
    refused_ = platform::WriteTarget::Refused::No;
    refusal_.clear();
    if (load_ != Load::Unparsable) return replace_file(bytes);

    // A file the write may not replace gets no copy either.
    if (platform::WriteTarget target = platform::write_target(path_);
        target.refused != platform::WriteTarget::Refused::No)
        return refused(target.refused, std::move(target.refusal));

    // Settings the user cannot read back are still theirs: kept before anything replaces them,
    // under the first free name, so that a copy kept earlier stays as it is.
    std::string kept;
    // The copy is as private as the file it keeps.
    struct stat kept_file {};
    const unsigned kept_mode =
        ::stat(path_.c_str(), &kept_file) == 0 ? kept_file.st_mode & 07777 : platform::new_file_mode();
    platform::NewName made = platform::NewName::Taken;
    for (int index = 0; index < kKeptCopies && made == platform::NewName::Taken; ++index) {
        kept = kept_copy_name(path_, index);
        // Too large to copy: the file itself gets the name (a second name first, so that a
        // failure below leaves it where it was).
        made = oversized_ ? platform::add_new_name(path_, kept)
                          : platform::write_new_file(kept, unparsable_bytes_, kept_mode);
    }
    // Every name taken, or the copy failed: the file stays as it is, unreplaced.
    if (made == platform::NewName::Failed) return failed(errno);
    if (made == platform::NewName::Taken) {
        write_failure_ = WriteFailure::KeptCopyNamesTaken;
        return false;
    }

    if (!replace_file(bytes)) {
        // The file stays in its place (a moved one goes back): the copy is not needed, and the
        // next save keeps it anew.
        if (made == platform::NewName::Made)
            ::unlink(kept.c_str());
        else
            platform::add_new_name(kept, path_);
        return false;
    }
    unparsable_bytes_.clear();
    oversized_ = false;
    load_ = Load::Missing;
    kept_copy_ = std::move(kept);
    return true;
}
