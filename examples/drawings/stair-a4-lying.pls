{
  "format": "vek-drawing",
  "version": 3,
  "scale": 0.02,
  "frameScale": 1,
  "paper": [297, 210],
  "frames": [
    {"frame": 1, "origin": [-1700, 750], "segments": [
      {"type": 0, "elements": [
        {"line": [0, 0, 0, 175]},
        {"line": [0, 175, 280, 175]},
        {"line": [280, 175, 280, 350]},
        {"line": [280, 350, 560, 350]},
        {"line": [560, 350, 560, 525]},
        {"line": [560, 525, 840, 525]},
        {"line": [840, 525, 840, 700]},
        {"line": [840, 700, 1120, 700]},
        {"line": [1120, 700, 1120, 875]},
        {"line": [1120, 875, 1400, 875]},
        {"line": [1400, 875, 1400, 1050]},
        {"line": [1400, 1050, 1680, 1050]},
        {"line": [1680, 1050, 1680, 1225]},
        {"line": [1680, 1225, 1960, 1225]},
        {"line": [1960, 1225, 1960, 1400]},
        {"line": [1960, 1400, 2240, 1400]},
        {"line": [2240, 1400, 2240, 1575]},
        {"line": [2240, 1575, 2520, 1575]},
        {"line": [2520, 1575, 2520, 1750]},
        {"line": [2520, 1750, 2800, 1750]},
        {"line": [2800, 1750, 2800, 1925]},
        {"line": [2800, 1925, 3080, 1925]},
        {"line": [3080, 1925, 3080, 2100]},
        {"line": [3080, 2100, 4580, 2100]},
        {"line": [4580, 1900, 3080, 1900]},
        {"line": [3080, 1900, 250, -150]},
        {"line": [250, -150, -1200, -150]},
        {"line": [-1200, 0, 0, 0]},
        {"line": [-1200, -150, -1200, 0]},
        {"line": [4580, 1900, 4580, 2100]}
      ]},
      {"type": 0, "elements": [
        {"line": [0, 900, 3080, 3000]},
        {"line": [3080, 3000, 4580, 3000]}
      ]},
      {"type": 1, "elements": [
        {"dimension": {"kind": 16, "measure": 3080, "mode": 1, "charSize": [2.5, 2.5, 1], "arrows": [[3, 1], [3, 1]], "points": [[0, -150], [3080, -150], [1540, -700]]}},
        {"dimension": {"kind": 16, "measure": 2100, "mode": 1, "charSize": [2.5, 2.5, 1], "arrows": [[3, 1], [3, 1]], "points": [[4580, 0], [4580, 2100], [5180, 1050]]}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "2FL  +2,100", "at": [-1200, 3400], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "1FL  ±0", "at": [-1200, 250], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "계단 단면도  STAIR SECTION  S=1:50", "at": [-1200, -1500], "angle": 0, "placement": 0, "charSize": [5, 5, 0, 8], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "디딤판 280, 챌판 175 (12단)", "at": [-1200, -2100], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}},
        {"comment": {"kind": 33, "text": "TREAD 280, RISER 175, 12 RISERS", "at": [-1200, -2380], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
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
        {"comment": {"kind": 33, "text": "김민준", "at": [-17.5, -92.75], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "도면번호 NO.", "at": [50.5, -92.25], "angle": 0, "placement": 0, "charSize": [2.5, 2.5, 0, 4], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "A-501", "at": [72.5, -92.75], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "축척 SCALE", "at": [-39.5, -84.25], "angle": 0, "placement": 0, "charSize": [2.5, 2.5, 0, 4], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "1:50", "at": [-17.5, -84.75], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "일자 DATE", "at": [50.5, -84.25], "angle": 0, "placement": 0, "charSize": [2.5, 2.5, 0, 4], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "2024-04-22", "at": [72.5, -84.75], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "도면명 TITLE", "at": [-39.5, -74.25], "angle": 0, "placement": 0, "charSize": [2.5, 2.5, 0, 4], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "계단 상세 STAIR DETAIL", "at": [-17.5, -75.5], "angle": 0, "placement": 0, "charSize": [5, 5, 0, 8], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "새봄마을 주택단지  SAEBOM VILLAGE HOUSING", "at": [-39.5, -64.75], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "한빛설계사무소  HANBIT DESIGN OFFICE", "at": [-39.5, -56.75], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]}
    ]}
  ]
}
