#pragma once
// The disc's file system as MSCDEX sees it: the volume descriptor (ISO 9660 or High Sierra,
// primary or shift-Kanji supplementary) cached in the drive record, names in the
// blank-padded 8+3 form of DOS, and the directory records that function 0Fh walks.
#include <cstddef>
#include <cstdint>
#include "cddrive.h"

constexpr uint32_t kFirstDescriptorSector = 16;
constexpr size_t kFcbNameLength = 11;   // 8 name + 3 extension, then a zero byte

// Descriptor types.
constexpr uint8_t kVdPrimary = 1;
constexpr uint8_t kVdSupplementary = 2;
constexpr uint8_t kVdTerminator = 0xFF;

enum class VdFormat { None, Iso9660, HighSierra };

// The format of a 2048-byte sector by its signature ("CD001" at byte 1 first, then "CDROM"
// at byte 9); None when it carries neither, so it is no volume descriptor.
VdFormat DescriptorFormat(const uint8_t* sector);
// The descriptor type byte of a sector of that format (byte 0 or byte 8).
uint8_t DescriptorType(const uint8_t* sector, VdFormat format);

// Fills the drive's volume-descriptor fields from the disc, unless they are cached already.
// The device must be open. True when drive.vdValid is set on return.
bool ReadVolumeDescriptor(CdDrive& drive);

// Brings length bytes of a name (a path component or a directory identifier) into the
// 8+3 form: output receives 11 characters and a zero byte.
void MakeFcbName(const uint8_t* source, size_t length, char output[kFcbNameLength + 1]);
// True when at each of count positions the pattern has "?" or the candidate's character.
bool MatchFcbName(const char* pattern, const char* candidate, size_t count);
