// What a résumé file the user chose really is, before any of it leaves the computer: its name may
// claim a PDF or a DOCX while its bytes are another kind of file, and a link may point out of the
// folder the user chose (at a key file, say). The check reads the bytes, never the name alone.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tavix {

enum class ResumeFileKind { pdf, docx };

// True when `bytes` begin as a PDF does: its "%PDF-" header first, after white space at most.
[[nodiscard]] bool holdsPdf(std::string_view bytes);
// True when `bytes` are a ZIP package whose central directory lists the Word document part
// ("word/document.xml") beside the package's "[Content_Types].xml".
[[nodiscard]] bool holdsDocx(std::string_view bytes);

// The bytes of the résumé at `file` that the user chose, once they are what its name claims: a
// .pdf or .docx name, 1 byte to 4,000,000 bytes, the contents of that kind, and the file itself or a
// link within its own folder. Throws DesktopServiceError with a message naming the file otherwise.
[[nodiscard]] std::string checkedResumeBytes(const std::filesystem::path& file);

}  // namespace tavix
