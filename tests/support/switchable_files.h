// A file system that passes every call on to another one, which a test may
// exchange while the editor holds it: the real one by default, one that
// fails a chosen call where a test wants a full disk or a killed save.
#pragma once

#include "services/file_system.h"

namespace testsupport {

// Forwards each file operation to whichever file system target_ points at, so that a test can
// change the behaviour underneath code that keeps one reference to this object. Use and UseReal
// move the pointer; the overrides add nothing of their own, and results and output arguments come
// straight from the target. Until Use is called, everything goes to the real file system held
// inside.
class SwitchableFiles : public services::FileSystem {
 public:
  // Only the address is kept, so files must outlive its use here, or UseReal must be called before
  // it goes. The switch takes effect from the next call.
  void Use(services::FileSystem& files) { target_ = &files; }
  void UseReal() { target_ = &real_; }

  // The descriptor comes from the current target. After a switch, later calls with it go to the
  // new target, which must be able to make sense of that number.
  int Open(const std::filesystem::path& path, int flags, uint32_t mode, int& fd) override {
    return target_->Open(path, flags, mode, fd);
  }
  int Read(int fd, uint8_t* data, size_t size, size_t& done) override { return target_->Read(fd, data, size, done); }
  int Write(int fd, const uint8_t* data, size_t size, size_t& done) override {
    return target_->Write(fd, data, size, done);
  }
  int Seek(int fd, uint64_t position) override { return target_->Seek(fd, position); }
  int Fsync(int fd) override { return target_->Fsync(fd); }
  int Close(int fd) override { return target_->Close(fd); }
  int Info(int fd, services::FileInfo& info) override { return target_->Info(fd, info); }
  int PathInfo(const std::filesystem::path& path, services::FileInfo& info) override {
    return target_->PathInfo(path, info);
  }
  int LinkInfo(const std::filesystem::path& path, services::FileInfo& info) override {
    return target_->LinkInfo(path, info);
  }
  int ReadLink(const std::filesystem::path& path, std::string& target) override {
    return target_->ReadLink(path, target);
  }
  int RealPath(const std::filesystem::path& path, std::filesystem::path& resolved) override {
    return target_->RealPath(path, resolved);
  }
  int ChangeMode(int fd, uint32_t mode) override { return target_->ChangeMode(fd, mode); }
  int ChangeOwner(int fd, uint32_t owner, uint32_t group) override { return target_->ChangeOwner(fd, owner, group); }
  int Link(const std::filesystem::path& existing, const std::filesystem::path& name) override {
    return target_->Link(existing, name);
  }
  uint32_t EffectiveUser() override { return target_->EffectiveUser(); }
  int CheckWritable(const std::filesystem::path& path) override { return target_->CheckWritable(path); }
  int Rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    return target_->Rename(from, to);
  }
  int Unlink(const std::filesystem::path& path) override { return target_->Unlink(path); }
  int MakeFolder(const std::filesystem::path& path, uint32_t mode) override { return target_->MakeFolder(path, mode); }
  int List(const std::filesystem::path& folder, std::vector<std::string>& names) override {
    return target_->List(folder, names);
  }
  int Lock(int fd) override { return target_->Lock(fd); }

 private:
  services::PosixFileSystem real_;
  // Points at this object's own member, so there is a target from construction on and no override
  // has to test for null.
  services::FileSystem* target_ = &real_;
};

}  // namespace testsupport
