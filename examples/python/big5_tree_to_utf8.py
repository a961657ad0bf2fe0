"""Converts a directory tree of Big5 files to UTF-8 with Dask: one task a
file, spread over the workers of a cluster, each worker decoding with the
codec big5-gi. Files are read and written in blocks (never whole), bytes
that are no Big5 are reported per file with their offsets and written as
IL--XX escapes (big5iconv.encode(text, restore_hex='illegal') gives back the
original bytes), and each output appears whole or not at all.

    python3 big5_tree_to_utf8.py SOURCE_DIR TARGET_DIR            # a LocalCluster of worker processes
    python3 big5_tree_to_utf8.py --scheduler tcp://host:8786 SOURCE_DIR TARGET_DIR

On a real cluster every worker needs the package (pip install the wheel on
each) and both trees on storage that every worker sees under the same paths.
Prints one line a file and a summary; exits 1 when any file had bad bytes."""

import argparse
import codecs
import os
import sys
import threading

HANDLER = "big5_tree_to_utf8.record"
BLOCK = 1 << 20

def convert_file(relative, source, target, block=BLOCK):
    """Converts source/relative into target/relative (made beside it, then
    renamed into place). Returns a report: the path, bytes read, characters
    written, the offsets of the bad bytes."""
    import big5iconv  # noqa: F401  (in the worker: registers the codec)

    offsets, base = [], [0]

    def record(exc):
        """errors= of the decoder: notes where the bad bytes are and writes
        them as the escapes of errors='hex'."""
        if not isinstance(exc, UnicodeDecodeError):
            raise exc
        offsets.append(base[0] + exc.start)
        return "".join(f"IL--{b:02X}" for b in exc.object[exc.start:exc.end]), exc.end

    # A name of this thread's own: a worker may run tasks in several threads.
    handler = f"{HANDLER}.{threading.get_ident()}"
    codecs.register_error(handler, record)
    decoder = codecs.getincrementaldecoder("big5-gi")(handler)
    out_path = os.path.join(target, relative)
    os.makedirs(os.path.dirname(out_path), exist_ok=True)
    partial = out_path + ".partial"
    read = written = 0
    with open(os.path.join(source, relative), "rb") as src, \
            open(partial, "w", encoding="utf-8", newline="") as dst:
        while True:
            piece = src.read(block)
            # The decoder's data starts with the bytes it kept from the last
            # block: offsets of the handler count from there.
            base[0] = read - len(decoder.getstate()[0])
            read += len(piece)
            text = decoder.decode(piece, final=not piece)
            dst.write(text)
            written += len(text)
            if not piece:
                break
    os.replace(partial, out_path)
    return {"path": relative, "bytes": read, "chars": written, "bad_offsets": offsets}


def files_under(root):
    """The regular files below root, as paths relative to it, in order."""
    found = []
    for directory, subdirs, names in os.walk(root):
        subdirs.sort()
        for name in sorted(names):
            path = os.path.join(directory, name)
            if os.path.isfile(path):
                found.append(os.path.relpath(path, root))
    return found


def client_for(args):
    from dask.distributed import Client, LocalCluster

    if args.scheduler:
        return Client(args.scheduler)
    cluster = LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True, dashboard_address=None)
    return Client(cluster)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("source")
    parser.add_argument("target")
    parser.add_argument("--scheduler", help="the address of a cluster's scheduler (default: a LocalCluster)")
    parser.add_argument("--workers", type=int, default=min(4, os.cpu_count() or 1),
                        help="worker processes of the LocalCluster")
    parser.add_argument("--block", type=int, default=BLOCK, help="bytes read at a time")
    args = parser.parse_args(argv)
    source, target = os.path.abspath(args.source), os.path.abspath(args.target)
    files = files_under(source)
    with client_for(args) as client:
        futures = client.map(convert_file, files, source=source, target=target, block=args.block, pure=False)
        reports = client.gather(futures)
    bad_files = 0
    for r in reports:
        bad = r["bad_offsets"]
        shown = ", ".join(map(str, bad[:10])) + (f", ... ({len(bad)} in all)" if len(bad) > 10 else "")
        print(f"{r['path']}: {r['bytes']} bytes, {r['chars']} characters" + (f"; bad bytes at {shown}" if bad else ""))
        bad_files += bool(bad)
    print(f"{len(reports)} files, {sum(r['bytes'] for r in reports)} bytes, {bad_files} with bad bytes")
    return 1 if bad_files else 0


if __name__ == "__main__":
    sys.exit(main())
