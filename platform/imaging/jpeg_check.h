#pragma once
// The check for a page that arrived as damaged JPEG data: decoding it and looking at the last
// warning the decoder gave.
#include <QImage>
#include <string>

namespace imaging {

// Decodes a JPEG stream; `lastWarning` receives the name of the decoder's last warning
// ("JWRN_JPEG_EOF", ...), empty when there was none. A null image when the data cannot be decoded
// at all.
QImage DecodeJpeg(const std::string& bytes, std::string* lastWarning);

// Whether a warning marks a transfer with damaged JPEG data: premature end of a data segment, a bad
// Huffman code, an unknown JFIF revision, premature end of the file, a marker in place of a restart
// marker, invalid scan parameters.
bool IsDamagedJpegWarning(const std::string& warning);

}  // namespace imaging
