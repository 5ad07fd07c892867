#pragma once
// Records of the writes in progress, by which the program knows what a killed writer of its own
// left behind. Before a writer makes its temporary file or folder beside its target, it makes a
// record in the folder "pending-writes" of the settings folder (SettingsFolder), which only this
// program writes (mode 0700): the folder the entry goes into (its device and inode, so that any
// spelling of it is the same folder, and the path it had then), the names the entry will bear,
// and, once it is made, the entry's own device and inode. The record is locked (flock) while its
// writer lives and removed when the write ends. A record that outlives its write, its lock free,
// names what a killed writer left: RemoveRecordedLeftovers removes that entry when it is still the
// one recorded, and nothing else. A file or folder no record names stays, whatever its name or
// content.
//
// The records of one folder lie together, in "<device>/<inode>" of the records folder (the
// folder's device and inode in decimal), so that a write looks at the records of its own folder
// and never reads those of others. Records an earlier release made at the top of the records
// folder are moved there by the next sweep.

#include <string>
#include <vector>

#include <sys/stat.h>

#include "model/UFolderEntries.h"

namespace qm {

enum class TRecordedKind { File, Folder };

// The record of one write in progress, locked while the object lives and removed when it goes.
// When the records folder or the record cannot be made (a full disk, a settings folder that is
// not the user's), the write goes on unrecorded: what it leaves would then stay, never be taken
// for another's. Failures to write the record are never raised.
class TWriteRecord {
public:
    // A write that makes an entry of kind AKind in the folder open as AFolder (any descriptor of
    // it, O_PATH included).
    TWriteRecord(int AFolder, TRecordedKind AKind);
    ~TWriteRecord();
    TWriteRecord(const TWriteRecord&) = delete;
    TWriteRecord& operator=(const TWriteRecord&) = delete;

    // The names the entry will bear in the folder, in turn (made under the first, renamed to the
    // next): recorded before the entry is made. A later call replaces them (a new attempt).
    void SetNames(const std::vector<std::string>& ANames);
    // The entry is made: its own device and inode (AInfo from fstat), recorded before anything
    // is written into it.
    void SetEntry(const struct stat& AInfo);
    // Whether the record stands in the records folder.
    bool Recorded() const { return FFile.Valid(); }

private:
    void Append(const std::string& ALine);

    // The records folder, the folder of the device's records and the folder of the records of the
    // written folder (named FDeviceName and FFolderName), emptied ones removed when the record goes.
    TFileDescriptor FRoot;
    TFileDescriptor FDeviceFolder;
    TFileDescriptor FRecords;
    std::string FDeviceName;
    std::string FFolderName;
    TFileDescriptor FFile;
    std::string FName;
    dev_t FDevice = 0;
    ino_t FInode = 0;
    bool FBroken = false;
};

// Removes what killed writers of this program left in the folder open as AFolder: for every
// record of that folder whose writer is gone (its lock can be taken), the entry it names, when
// that name still leads to the entry recorded (same device and inode, never following a link: a
// folder with everything in it, links removed as links); then the record. A record whose entry is
// gone or is another is removed and the entry left alone; so is a garbled record whose lock is
// free, and the record of a write into a folder that this removal took away.
// Records of other folders are not read, but for a few (at most kOtherRecordsPerSweep) taken in
// turn from one sweep to the next among the other folders of the same device: one whose writer is
// gone goes when its entry is no longer there (nothing under its names is the recorded entry, its
// folder is no longer at the path it had, or it never made its entry); its entry, when still
// there, is left for a write into its own folder. A live writer's record is never touched.
// Failures are ignored: the record is looked at again by a later sweep.
void RemoveRecordedLeftovers(int AFolder);

// How many records of other folders one sweep looks at, at most.
inline constexpr size_t kOtherRecordsPerSweep = 16;

// The folder the records are kept in: "pending-writes" in SettingsFolder().
std::string WriteRecordsFolder();

} // namespace qm
