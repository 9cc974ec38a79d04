#!/usr/bin/env python3
"""Prints the first sheet of a workbook as JSON, as openpyxl reads it: the row count, every
cell as "kind:value" (str, num, date, bool, none) and the number format of each column."""
import datetime
import json
import re
import sys

import openpyxl


def cell(v):
    if v is None:
        return "none"
    if isinstance(v, bool):
        return "bool:%s" % v
    if isinstance(v, datetime.datetime):
        return "date:" + v.isoformat()
    if isinstance(v, (int, float)):
        return "num:%s" % (int(v) if float(v).is_integer() else v)
    # Characters a workbook keeps escaped (_x000D_ for CR), read as a spreadsheet program does.
    return "str:" + re.sub(r"_x([0-9A-Fa-f]{4})_", lambda m: chr(int(m.group(1), 16)), str(v))


book = openpyxl.load_workbook(sys.argv[1])
sheet = book.worksheets[0]
rows = [[cell(v) for v in row] for row in sheet.iter_rows(values_only=True)]
formats = {key: dim.number_format for key, dim in sheet.column_dimensions.items()}
print(json.dumps({"max_row": sheet.max_row, "rows": rows, "formats": formats}, ensure_ascii=False))
