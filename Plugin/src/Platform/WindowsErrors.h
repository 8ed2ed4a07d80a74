/*
 * Sorts one Windows error code in three independent ways: a status for reads, a status for writes,
 * and text for the log. In Windows.cpp, FailureOfError pairs the read status with the words, while
 * WriteFailure adds the words only where its status says too little. The two status switches also
 * steer control flow there: SomethingAt looks for Missing, and Taken looks for Exists. Moving a
 * code from one status to another can therefore change which file operation runs next, not just
 * what is logged.
 */
#pragma once
// What the settings file's read and write make of a Windows error code: its status and its words.
// Pure, with the codes as winerror.h numbers them, so that both builds test the mapping (wine
// enforces no locks and the tests run as root: most of these errors cannot be made to happen).

#include "Platform/Platform.h"

#include <cstdint>
#include <string>

namespace Platform {

namespace WindowsError {
// Without the ERROR_ prefix that the macros of winerror.h carry, these names can stand beside
// windows.h in Windows.cpp. The type is as wide as a DWORD, so the result of GetLastError passes
// in unchanged.
inline constexpr std::uint32_t InvalidFunction = 1;
inline constexpr std::uint32_t FileNotFound = 2;
inline constexpr std::uint32_t PathNotFound = 3;
inline constexpr std::uint32_t AccessDenied = 5;
inline constexpr std::uint32_t NotEnoughMemory = 8;
inline constexpr std::uint32_t OutOfMemory = 14;
inline constexpr std::uint32_t InvalidDrive = 15;
inline constexpr std::uint32_t NotSameDevice = 17;
inline constexpr std::uint32_t WriteProtect = 19;
inline constexpr std::uint32_t NotReady = 21;
inline constexpr std::uint32_t Crc = 23;
inline constexpr std::uint32_t WriteFault = 29;
inline constexpr std::uint32_t ReadFault = 30;
inline constexpr std::uint32_t SharingViolation = 32;
inline constexpr std::uint32_t LockViolation = 33;
inline constexpr std::uint32_t HandleDiskFull = 39;
inline constexpr std::uint32_t NotSupported = 50;
inline constexpr std::uint32_t BadNetPath = 53;
inline constexpr std::uint32_t NetNameDeleted = 64;
inline constexpr std::uint32_t BadNetName = 67;
// Creating a file with CREATE_NEW reports 80 for a taken name, while a hard link or a move reports
// 183 (AlreadyExists); the write status has to treat both alike.
inline constexpr std::uint32_t FileExists = 80;
inline constexpr std::uint32_t InvalidParameter = 87;
inline constexpr std::uint32_t DiskFull = 112;
inline constexpr std::uint32_t InvalidName = 123;
inline constexpr std::uint32_t BadPathname = 161;
inline constexpr std::uint32_t AlreadyExists = 183;
inline constexpr std::uint32_t FilenameTooLong = 206;
inline constexpr std::uint32_t VirusInfected = 225;
inline constexpr std::uint32_t VirusDeleted = 226;
inline constexpr std::uint32_t Directory = 267;
inline constexpr std::uint32_t CloudProviderNotRunning = 362;
inline constexpr std::uint32_t CloudFileAccessDenied = 395;
inline constexpr std::uint32_t FileInvalid = 1006;
inline constexpr std::uint32_t IoDevice = 1117;
inline constexpr std::uint32_t UserMappedFile = 1224;
inline constexpr std::uint32_t FileCorrupt = 1392;
inline constexpr std::uint32_t NoSystemResources = 1450;
inline constexpr std::uint32_t CantAccessFile = 1920;
inline constexpr std::uint32_t CantResolveFilename = 1921;
inline constexpr std::uint32_t NotAReparsePoint = 4390;
} // namespace WindowsError

// The read's status for the error of an open or a read.
inline FileReadStatus ReadStatusOfWindowsError(std::uint32_t error) {
    // SomethingAt counts every status but Missing as something standing at the path. Error 5, for
    // example, gives Denied, so PutAtPath answers ERROR_FILE_EXISTS and does not try the move.
    switch (error) {
    // A missing folder counts as a missing file here; only the words keep 2 and 3 apart.
    case WindowsError::FileNotFound:
    case WindowsError::PathNotFound:
        return FileReadStatus::Missing;
    // An editor holding the file without sharing it, or a range of it locked.
    case WindowsError::SharingViolation:
    case WindowsError::LockViolation:
        return FileReadStatus::InUse;
    // Code 395 has the status Denied but shares its words with 362, which has no case here and so
    // ends as Failed.
    case WindowsError::AccessDenied:
    case WindowsError::CloudFileAccessDenied:
        return FileReadStatus::Denied;
    // An unreachable share (53, 67) lands here and not under Missing, so a file that merely cannot
    // be seen is not taken for one that is absent.
    default:
        return FileReadStatus::Failed;
    }
}

// The write's status for the error of a create, a write or the link at the path.
inline FileWriteStatus WriteStatusOfWindowsError(std::uint32_t error) {
    // WriteFailure passes words along only for Failed and Exists; the other statuses arrive with
    // an empty detail and must say enough by themselves.
    switch (error) {
    case WindowsError::AccessDenied:
        return FileWriteStatus::Denied;
    case WindowsError::WriteProtect:
        return FileWriteStatus::ReadOnlyDisk;
    // WriteAll sets ERROR_DISK_FULL itself when a write succeeds with zero bytes, so that case
    // arrives here too.
    case WindowsError::DiskFull:
    case WindowsError::HandleDiskFull:
        return FileWriteStatus::DiskFull;
    // Only the missing folder has a status of its own; FileNotFound (2) falls to Failed and is
    // explained by its words.
    case WindowsError::PathNotFound:
        return FileWriteStatus::NoFolder;
    // Taken rests on this status: WriteNewFile then tries the next serial for its name beside, and
    // PutAtPath gives up before the move. WriteFailure turns it into Failed, which happens when
    // every name of the series is taken.
    case WindowsError::FileExists:
    case WindowsError::AlreadyExists:
        return FileWriteStatus::Exists;
    // A hard link refused as unsupported (1 or 50) comes out as Failed, not Exists, and that lets
    // PutAtPath go on to its move.
    default:
        return FileWriteStatus::Failed;
    }
}

// Plain words for the log, with the code for whoever looks it up.
inline std::string WindowsErrorWords(std::uint32_t error) {
    // Each case must set this before it breaks, since the last line builds a string from it and a
    // null pointer there is undefined behaviour. Only the default leaves without words.
    const char* words = nullptr;
    switch (error) {
    case WindowsError::InvalidFunction:
    case WindowsError::NotSupported:
        words = "the disk or its file system does not support the request";
        break;
    case WindowsError::FileNotFound:
        words = "not found";
        break;
    case WindowsError::PathNotFound:
        words = "its folder was not found";
        break;
    case WindowsError::AccessDenied:
        words = "access denied";
        break;
    // Codes that share a sentence stay distinguishable in the log, because the number is appended
    // at the end.
    case WindowsError::NotEnoughMemory:
    case WindowsError::OutOfMemory:
    case WindowsError::NoSystemResources:
        words = "the system is out of memory";
        break;
    case WindowsError::InvalidDrive:
        words = "the drive does not exist";
        break;
    case WindowsError::WriteProtect:
        words = "the disk is write-protected";
        break;
    case WindowsError::NotReady:
        words = "the drive is not ready (a removed disk?)";
        break;
    case WindowsError::Crc:
    case WindowsError::ReadFault:
    case WindowsError::WriteFault:
    case WindowsError::IoDevice:
        words = "the disk failed to read or write it";
        break;
    case WindowsError::SharingViolation:
        words = "another program holds it without sharing it";
        break;
    case WindowsError::LockViolation:
        words = "another program has locked a part of it";
        break;
    case WindowsError::DiskFull:
    case WindowsError::HandleDiskFull:
        words = "the disk is full";
        break;
    case WindowsError::BadNetPath:
    case WindowsError::BadNetName:
    case WindowsError::NetNameDeleted:
        words = "the network share cannot be reached";
        break;
    // Reaches a write's detail when WriteFailure has turned Exists into Failed.
    case WindowsError::FileExists:
    case WindowsError::AlreadyExists:
        words = "something already stands at that name";
        break;
    case WindowsError::InvalidParameter:
        words = "the system refused the request as invalid for this file or disk";
        break;
    case WindowsError::InvalidName:
    case WindowsError::BadPathname:
        words = "the path is not a valid file name";
        break;
    case WindowsError::FilenameTooLong:
        words = "the path is too long";
        break;
    case WindowsError::VirusInfected:
    case WindowsError::VirusDeleted:
        words = "a virus scanner blocked it";
        break;
    // ReadSmallFile turns a folder away by its attributes before opening it, so there a folder
    // normally ends as NotAFile without this code.
    case WindowsError::Directory:
        words = "it is a folder";
        break;
    case WindowsError::CloudProviderNotRunning:
    case WindowsError::CloudFileAccessDenied:
        words = "it is a cloud file (OneDrive) that cannot be fetched now";
        break;
    case WindowsError::FileInvalid:
        words = "the disk was changed or removed";
        break;
    case WindowsError::UserMappedFile:
        words = "another program has it mapped in memory";
        break;
    case WindowsError::FileCorrupt:
        words = "the file or its disk is damaged";
        break;
    // Links are followed by the open, not by the attribute query before it, so trouble with a
    // link's target shows up as an error of the open.
    case WindowsError::CantAccessFile:
        words = "the system cannot open it (a link it cannot follow?)";
        break;
    case WindowsError::CantResolveFilename:
        words = "a link that leads to itself, or through too many links";
        break;
    case WindowsError::NotAReparsePoint:
        words = "a link the system cannot read";
        break;
    default:
        // A code without words still leaves its number: 1234 gives "Windows error 1234".
        return "Windows error " + std::to_string(error);
    }
    // Code 32 gives "another program holds it without sharing it (Windows error 32)".
    return std::string(words) + " (Windows error " + std::to_string(error) + ")";
}

} // namespace Platform
