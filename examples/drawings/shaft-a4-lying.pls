{
  "format": "vek-drawing",
  "version": 3,
  "scale": 1,
  "frameScale": 1,
  "paper": [297, 210],
  "frames": [
    {"frame": 1, "origin": [0, 0], "segments": [
      {"type": 0, "elements": [
        {"line": [-120, 50, -80, 50]},
        {"line": [-120, 20, -80, 20]},
        {"line": [-80, 55, 0, 55]},
        {"line": [-80, 15, 0, 15]},
        {"line": [0, 60, 30, 60]},
        {"line": [0, 10, 30, 10]},
        {"line": [30, 55, 90, 55]},
        {"line": [30, 15, 90, 15]},
        {"line": [90, 50, 130, 50]},
        {"line": [90, 20, 130, 20]},
        {"line": [-80, 15, -80, 55]},
        {"line": [0, 10, 0, 60]},
        {"line": [30, 10, 30, 60]},
        {"line": [90, 15, 90, 55]},
        {"line": [-120, 20, -120, 50]},
        {"line": [130, 20, 130, 50]},
        {"line": [-60, 40, -20, 40]},
        {"line": [-60, 30, -20, 30]},
        {"arc": [-60, 35, -60, 40, -60, 30, 5]},
        {"arc": [-20, 35, -20, 30, -20, 40, 5]}
      ]},
      {"type": 0, "elements": [
        {"line": [-128, 35, 138, 35]}
      ]},
      {"type": 1, "elements": [
        {"dimension": {"kind": 16, "measure": 250, "mode": 1, "charSize": [2.5, 2.5, 1], "arrows": [[3, 1], [3, 1]], "points": [[-120, 10], [130, 10], [5, -10]]}},
        {"dimension": {"kind": 16, "measure": 50, "mode": 1, "charSize": [2.5, 2.5, 1], "arrows": [[3, 1], [3, 1]], "points": [[0, 10], [0, 60], [15, 70]]}},
        {"dimension": {"kind": 16, "measure": 40, "mode": 1, "charSize": [2.5, 2.5, 1], "arrows": [[3, 1], [3, 1]], "points": [[-60, 35], [-20, 35], [-40, 67]]}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "축  SHAFT  S45C  S=1:1", "at": [-120, -27], "angle": 0, "placement": 0, "charSize": [5, 5, 0, 8], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "1. 열처리: 고주파 담금질 HRC 50~55", "at": [0, -27], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}},
        {"comment": {"kind": 33, "text": "2. 표면거칠기 Ra 1.6", "at": [0, -32.6], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}},
        {"comment": {"kind": 33, "text": "3. KEYWAY 10 x 5", "at": [0, -38.2], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]}
    ]},
    {"frame": 2, "origin": [0, 0], "segments": [
      {"type": 0, "elements": [
        {"line": [-148.5, -105, 148.5, -105]},
        {"line": [148.5, -105, 148.5, 105]},
        {"line": [148.5, 105, -148.5, 105]},
        {"line": [-148.5, 105, -148.5, -105]},
        {"line": [-128.5, -95, 138.5, -95]},
        {"line": [138.5, -95, 138.5, 95]},
        {"line": [138.5, 95, -128.5, 95]},
        {"line": [-128.5, 95, -128.5, -95]}
      ]},
      {"type": 0, "elements": [
        {"line": [-41.5, -95, 138.5, -95]},
        {"line": [138.5, -95, 138.5, -51]},
        {"line": [138.5, -51, -41.5, -51]},
        {"line": [-41.5, -51, -41.5, -95]},
        {"line": [-41.5, -87, 138.5, -87]},
        {"line": [-41.5, -79, 138.5, -79]},
        {"line": [-41.5, -67, 138.5, -67]},
        {"line": [-41.5, -59, 138.5, -59]},
        {"line": [-19.5, -95, -19.5, -87]},
        {"line": [-19.5, -87, -19.5, -79]},
        {"line": [-19.5, -79, -19.5, -67]},
        {"line": [48.5, -95, 48.5, -87]},
        {"line": [70.5, -95, 70.5, -87]},
        {"line": [48.5, -87, 48.5, -79]},
        {"line": [70.5, -87, 70.5, -79]}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "작성 DRAWN", "at": [-39.5, -92.25], "angle": 0, "placement": 0, "charSize": [2.5, 2.5, 0, 4], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "최유나", "at": [-17.5, -92.75], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "도면번호 NO.", "at": [50.5, -92.25], "angle": 0, "placement": 0, "charSize": [2.5, 2.5, 0, 4], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "DJ-M-021", "at": [72.5, -92.75], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "축척 SCALE", "at": [-39.5, -84.25], "angle": 0, "placement": 0, "charSize": [2.5, 2.5, 0, 4], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "1:1", "at": [-17.5, -84.75], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "일자 DATE", "at": [50.5, -84.25], "angle": 0, "placement": 0, "charSize": [2.5, 2.5, 0, 4], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "2024-03-11", "at": [72.5, -84.75], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "도면명 TITLE", "at": [-39.5, -74.25], "angle": 0, "placement": 0, "charSize": [2.5, 2.5, 0, 4], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "축 DRIVE SHAFT", "at": [-17.5, -75.5], "angle": 0, "placement": 0, "charSize": [5, 5, 0, 8], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "포장기 7호  PACKING LINE 7", "at": [-39.5, -64.75], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "동진정밀  DONGJIN PRECISION", "at": [-39.5, -56.75], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]}
    ]}
  ]
}
