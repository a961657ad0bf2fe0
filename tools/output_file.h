// The file named by -o, written the way its kind of file asks:
// - a new file, or a regular file with no other hard links in a directory
//   the caller can write, is written as a new file that takes the name only
//   when the run has succeeded, with the old file's owner and group and its
//   permissions less set-user-ID, set-group-ID and sticky;
// - a symbolic link is followed, and what it leads to written that way;
// - a regular file with other hard links, in a directory the caller cannot
//   write, whose owner and group a new file could not be given, or named as
//   another process's open file (/proc/PID/fd/N), is written over in place
//   once the run has succeeded;
// - a device, FIFO or other file that is not a regular file, and an open
//   file of this process (/dev/stdout), is written as the text comes, as
//   standard output is.
// A regular file that the caller may not write is refused, as opening it
// for writing would be.
#ifndef TOOLS_OUTPUT_FILE_H
#define TOOLS_OUTPUT_FILE_H

#include <sys/stat.h>

#include <memory>
#include <string>

#include "tools/temporary_file.h"

namespace big5conv {

struct link_end;

class output_file {
public:
    // Opens what `name` names; throws a failure that says why it cannot be
    // written.
    explicit output_file(const std::string &name);
    output_file(const output_file &) = delete;
    output_file &operator=(const output_file &) = delete;
    // Without commit(), the target is left as it was (a streamed target
    // keeps what was written).
    ~output_file();

    // Where the converted text goes while the run lasts.
    int fd() const { return streams() ? target_ : text_->fd(); }
    // The text reaches the target as it is written.
    bool streams() const { return way_ == way::stream; }
    // The run has succeeded: the text takes the target's place.
    void commit();

private:
    enum class way { stream, create, replace, in_place };

    void open_regular(const link_end &end, const struct stat &st);
    void open_new(const std::string &path);
    void open_directory_of(const std::string &path, const char *what);
    int open_target() const;
    void write_over_later(int target);
    void write_in_place();
    void sync_text();

    std::string name_;  // as given, for messages
    way way_ = way::stream;
    int dir_ = -1;        // the directory of the file at the end of the links
    std::string base_;    // the file's name in it
    struct stat old_ {};  // the file replaced
    int target_ = -1;     // stream: the target; in place: the file written over
    int gather_dir_ = -1; // the temporary directory, where the text is gathered for writing in place
    // create and replace: the new file; in place: the text gathered.
    std::unique_ptr<temporary_file> text_;
};

} // namespace big5conv

#endif
