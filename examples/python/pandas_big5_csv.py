"""Reads a Big5 CSV file with pandas through the codec big5-gi and prints
it, with the sum of its numeric columns:

    python3 pandas_big5_csv.py prices.csv
"""

import sys

import big5iconv  # noqa: F401  (registers the codec)
import pandas


def main(path):
    frame = pandas.read_csv(path, encoding="big5-gi")
    print(frame.to_string(index=False))
    for column, total in frame.select_dtypes("number").sum().items():
        print(f"{column} 合計 {total}")


if __name__ == "__main__":
    main(sys.argv[1])
