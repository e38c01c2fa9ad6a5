#pragma once
// The version block every deliverable carries, as bytes compiled into the file, and read back
// from the file by readVersionBlock (version_block_reader.h).
//
// Layout: the marker, then pairs of NUL-terminated key and value, then an empty key. String keys
// are "CompanyName", "FileDescription", "FileVersion", "InternalName", "LegalCopyright",
// "OriginalFilename", "ProductName", "ProductVersion" and "Comments"; the fixed part is given by
// "#FileFlags", "#FileOS", "#FileType" and "#FileSubtype" (decimal or 0x hexadecimal). Keys left
// out are simply absent.
//
// Most deliverables use zaltor_version_block() of VersionBlock.cmake; a source file can also say
//   ZALTOR_VERSION_BLOCK(ZALTOR_VERSION_FIELD("FileVersion", "1.0.0.0") ZALTOR_VERSION_FIELD(...))
// once, at namespace scope.

#define ZALTOR_VERSION_BLOCK_MARKER "\x01ZaltorVersionBlock\x02"

#define ZALTOR_VERSION_FIELD(key, value) key "\0" value "\0"

// Kept by compiler and linker although nothing refers to it.
#define ZALTOR_VERSION_BLOCK(fields)                                                      \
  [[maybe_unused]] __attribute__((used, retain)) static const char zaltorVersionBlock[] = \
      ZALTOR_VERSION_BLOCK_MARKER fields "\0";
