// CreateSharedDirectory and the Users grant it adds.
//
// Wine 8 keeps no access lists on files: SetSecurityInfo succeeds, but the
// list read back from the folder is the one it had before, without the
// entry for Users. So whether a created folder really carries the grant
// cannot be seen here; the merged list that CreateSharedDirectory applies
// is checked instead, through MergeUsersGrant.
#include <gtest/gtest.h>
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <string.h>

#include <string>
#include <vector>

#include "payload/directory.h"
#include "scratch_folder.h"
#include "tests/support/caller.h"

namespace {

class SharedDirectory : public testing::Test {
 protected:
  void SetUp() override {
    root_ = ScratchFolderPath("shared");
    ASSERT_TRUE(RemoveTree(root_));
    ASSERT_TRUE(CreateDirectoryA(root_.c_str(), NULL));
  }
  void TearDown() override { EXPECT_TRUE(RemoveTree(root_)) << "cannot remove " << root_; }

  std::string root_;
};

// The folder's access list as bytes, for comparing before and after.
std::vector<BYTE> AccessListBytes(const std::string& path) {
  DWORD needed = 0;
  GetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, NULL, 0, &needed);
  std::vector<BYTE> descriptor(needed);
  if (!needed || !GetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, descriptor.data(), needed, &needed))
    return std::vector<BYTE>();
  BOOL present = FALSE, defaulted = FALSE;
  PACL list = NULL;
  if (!GetSecurityDescriptorDacl(descriptor.data(), &present, &list, &defaulted) || !present || !list)
    return std::vector<BYTE>();
  return std::vector<BYTE>((BYTE*)list, (BYTE*)list + list->AclSize);
}

TEST_F(SharedDirectory, CreatesANewFolder) {
  std::string path = root_ + "\\Work";
  EXPECT_TRUE(CreateSharedDirectory(path.c_str()));
  EXPECT_TRUE(FolderExists(path));
}

TEST_F(SharedDirectory, LeavesAnExistingFolderAlone) {
  std::string path = root_ + "\\Work";
  ASSERT_TRUE(CreateDirectoryA(path.c_str(), NULL));
  std::vector<BYTE> before = AccessListBytes(path);
  ASSERT_FALSE(before.empty()) << "cannot read the folder's access list";

  SetLastError(0);
  EXPECT_FALSE(CreateSharedDirectory(path.c_str()));
  EXPECT_EQ((DWORD)ERROR_ALREADY_EXISTS, GetLastError());
  // Under Wine this comparison would hold even after a grant (see above);
  // on Windows it shows that the list was not touched.
  EXPECT_EQ(before, AccessListBytes(path));
}

TEST_F(SharedDirectory, FailsWithoutItsParent) {
  std::string path = root_ + "\\Missing\\Work";
  SetLastError(0);
  EXPECT_FALSE(CreateSharedDirectory(path.c_str()));
  EXPECT_EQ((DWORD)ERROR_PATH_NOT_FOUND, GetLastError());
  EXPECT_FALSE(FolderExists(path));
}

// S-1-5-32-545 and S-1-1-0.
struct Sids {
  Sids() {
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY, world = SECURITY_WORLD_SID_AUTHORITY;
    AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS, 0, 0, 0, 0, 0, 0, &users);
    AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone);
  }
  ~Sids() {
    FreeSid(users);
    FreeSid(everyone);
  }
  PSID users = NULL;
  PSID everyone = NULL;
};

std::vector<ACE_HEADER*> Entries(PACL list) {
  std::vector<ACE_HEADER*> entries;
  for (DWORD i = 0; list && i < list->AceCount; ++i) {
    void* ace = NULL;
    if (GetAce(list, i, &ace)) entries.push_back((ACE_HEADER*)ace);
  }
  return entries;
}

PSID AllowedSid(ACE_HEADER* ace) {
  return ace->AceType == ACCESS_ALLOWED_ACE_TYPE ? (PSID)&((ACCESS_ALLOWED_ACE*)ace)->SidStart : NULL;
}

// The list read back as the records SetEntriesInAcl takes (the W form: Wine 8
// has no A form of GetExplicitEntriesFromAcl): one record for
// S-1-5-32-545 (spelled out here, not built as the code builds it) that
// grants full access, inherited by folders and files alike.
void ExpectUsersRecordReadBack(PACL merged, bool exact, Caller at = {}) {
  testing::ScopedTrace trace(at.file, at.line, "called here");
  ULONG count = 0;
  EXPLICIT_ACCESS_W* records = NULL;
  ASSERT_EQ((DWORD)ERROR_SUCCESS, GetExplicitEntriesFromAclW(merged, &count, &records));
  int found = 0;
  for (ULONG i = 0; i < count; ++i) {
    const EXPLICIT_ACCESS_W& record = records[i];
    if (record.Trustee.TrusteeForm != TRUSTEE_IS_SID) continue;
    char* text = NULL;
    if (!ConvertSidToStringSidA((PSID)record.Trustee.ptstrName, &text)) continue;
    bool users = strcmp(text, "S-1-5-32-545") == 0;
    LocalFree(text);
    if (!users) continue;
    ++found;
    EXPECT_EQ(GRANT_ACCESS, record.grfAccessMode);
    if (exact) {
      EXPECT_EQ((DWORD)GENERIC_ALL, record.grfAccessPermissions);
    } else {
      EXPECT_EQ((DWORD)GENERIC_ALL, record.grfAccessPermissions & GENERIC_ALL);
    }
    EXPECT_EQ((DWORD)SUB_CONTAINERS_AND_OBJECTS_INHERIT, record.grfInheritance);
  }
  EXPECT_EQ(1, found) << "records for S-1-5-32-545 among " << count;
  LocalFree(records);
}

// Checks the merged list: one entry that allows Users everything, for this
// folder and, inherited, for every file and folder below it; every entry
// of the present list for anyone else kept as it was.
// exact: the list held no entry for Users, so the grant stands alone.
void ExpectUsersGrantMerged(PACL present, PACL merged, bool exact, const Sids& sids, Caller at = {}) {
  testing::ScopedTrace trace(at.file, at.line, "called here");
  ASSERT_TRUE(merged != NULL);
  ASSERT_TRUE(IsValidAcl(merged));
  int grants = 0;
  for (ACE_HEADER* ace : Entries(merged)) {
    PSID sid = AllowedSid(ace);
    if (!sid || !EqualSid(sid, sids.users)) continue;
    ACCESS_ALLOWED_ACE* allowed = (ACCESS_ALLOWED_ACE*)ace;
    if ((allowed->Mask & GENERIC_ALL) != GENERIC_ALL) continue;
    ++grants;
    // SetEntriesInAcl stores GENERIC_ALL as given; the system maps it to
    // the file rights when the list is applied to the folder. Combined
    // with an earlier entry for Users, other rights may come with it.
    if (exact) {
      EXPECT_EQ((DWORD)GENERIC_ALL, allowed->Mask);
    }
    EXPECT_EQ(OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, ace->AceFlags) << "inheritance flags";
  }
  EXPECT_EQ(1, grants) << "entries allowing Users GENERIC_ALL";

  std::vector<ACE_HEADER*> kept = Entries(merged);
  for (ACE_HEADER* old : Entries(present)) {
    PSID sid = AllowedSid(old);
    if (sid && EqualSid(sid, sids.users)) continue;  // may be combined with the grant
    bool found = false;
    for (ACE_HEADER* ace : kept)
      if (ace->AceSize == old->AceSize && memcmp(ace, old, old->AceSize) == 0) found = true;
    EXPECT_TRUE(found) << "an entry of the present list was dropped (type " << (int)old->AceType << ")";
  }
  if (exact) {
    EXPECT_EQ((present ? present->AceCount : 0) + 1, merged->AceCount);
  }
  ExpectUsersRecordReadBack(merged, exact);
}

TEST(UsersGrant, MergedIntoNoListOrAnEmptyOne) {
  Sids sids;
  BYTE emptyBuffer[64];
  PACL empty = (PACL)emptyBuffer;
  ASSERT_TRUE(InitializeAcl(empty, sizeof emptyBuffer, ACL_REVISION));
  PACL presents[] = {NULL, empty};
  for (PACL present : presents) {
    SCOPED_TRACE(present ? "empty list" : "no list");
    PACL merged = NULL;
    EXPECT_EQ((DWORD)ERROR_SUCCESS, MergeUsersGrant(present, &merged));
    ExpectUsersGrantMerged(present, merged, true, sids);
    LocalFree(merged);
  }
}

TEST(UsersGrant, AddedToTheEntriesAlreadyThere) {
  Sids sids;
  BYTE buffer[256];
  PACL present = (PACL)buffer;
  ASSERT_TRUE(InitializeAcl(present, sizeof buffer, ACL_REVISION));
  ASSERT_TRUE(AddAccessAllowedAceEx(present, ACL_REVISION, CONTAINER_INHERIT_ACE, FILE_GENERIC_READ, sids.everyone));
  PACL merged = NULL;
  EXPECT_EQ((DWORD)ERROR_SUCCESS, MergeUsersGrant(present, &merged));
  ExpectUsersGrantMerged(present, merged, true, sids);
  LocalFree(merged);
}

// The list a new folder really has in this prefix, as CreateSharedDirectory
// reads it. An entry for Users already in it may be combined with the
// grant, so the count is not fixed here.
TEST_F(SharedDirectory, GrantMergesIntoANewFoldersList) {
  Sids sids;
  std::string path = root_ + "\\Fresh";
  ASSERT_TRUE(CreateDirectoryA(path.c_str(), NULL));
  HANDLE folder =
      CreateFileA(path.c_str(), READ_CONTROL, 0, NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
  ASSERT_NE(INVALID_HANDLE_VALUE, folder);
  PACL present = NULL;
  PSECURITY_DESCRIPTOR descriptor = NULL;
  DWORD read = GetSecurityInfo(folder, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, NULL, NULL, &present, NULL,
                               &descriptor);
  CloseHandle(folder);
  ASSERT_EQ((DWORD)ERROR_SUCCESS, read);

  PACL merged = NULL;
  EXPECT_EQ((DWORD)ERROR_SUCCESS, MergeUsersGrant(present, &merged));
  ExpectUsersGrantMerged(present, merged, false, sids);
  LocalFree(merged);
  LocalFree(descriptor);
}

}  // namespace
