{
  "format": "vek-drawing",
  "version": 3,
  "scale": 1,
  "frameScale": 1,
  "paper": [420, 297],
  "frames": [
    {"frame": 1, "origin": [0, 0], "segments": [
      {"type": 0, "elements": [
        {"line": [-150, -45, 70, -45]},
        {"arc": [70, -25, 70, -45, 90, -25, 20]},
        {"line": [90, -25, 90, 105]},
        {"arc": [70, 105, 90, 105, 70, 125, 20]},
        {"line": [70, 125, -150, 125]},
        {"arc": [-150, 105, -150, 125, -170, 105, 20]},
        {"line": [-170, 105, -170, -25]},
        {"arc": [-150, -25, -170, -25, -150, -45, 20]},
        {"circle": [-155, -30, 5.5]},
        {"circle": [-155, 110, 5.5]},
        {"circle": [-40, -30, 5.5]},
        {"circle": [-40, 110, 5.5]},
        {"circle": [75, -30, 5.5]},
        {"circle": [75, 110, 5.5]},
        {"circle": [-155, 40, 5.5]},
        {"circle": [75, 40, 5.5]}
      ]},
      {"type": 0, "elements": [
        {"circle": [-90, 40, 36]},
        {"circle": [-90, 40, 26]},
        {"circle": [20, 40, 28]},
        {"circle": [20, 40, 20]}
      ]},
      {"type": 0, "elements": [
        {"line": [130, -45, 142, -45]},
        {"line": [142, -45, 142, 68]},
        {"line": [142, 68, 160, 68]},
        {"line": [160, 68, 160, 12]},
        {"line": [160, 12, 142, 12]},
        {"line": [142, 12, 142, -45]},
        {"line": [142, -45, 142, 125]},
        {"line": [142, 125, 130, 125]},
        {"line": [130, 125, 130, -45]}
      ]},
      {"type": 1, "elements": [
        {"dimension": {"kind": 16, "measure": 260, "mode": 1, "charSize": [2.5, 2.5, 1], "arrows": [[3, 1], [3, 1]], "points": [[-170, 125], [90, 125], [-40, 137]]}},
        {"dimension": {"kind": 16, "measure": 170, "mode": 1, "charSize": [2.5, 2.5, 1], "arrows": [[3, 1], [3, 1]], "points": [[-170, -45], [-170, 125], [-182, 40]]}},
        {"dimension": {"kind": 16, "measure": 110, "mode": 1, "charSize": [2.5, 2.5, 1], "arrows": [[3, 1], [3, 1]], "points": [[-90, 40], [20, 40], [-35, -57]]}},
        {"dimension": {"kind": 16, "measure": 12, "mode": 1, "charSize": [2.5, 2.5, 1], "arrows": [[3, 1], [3, 1]], "points": [[130, -45], [142, -45], [136, -57]]}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "기어박스 커버  GEARBOX COVER  AC4C-T6  S=1:1", "at": [-170, -77], "angle": 0, "placement": 0, "charSize": [5, 5, 0, 8], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "주기 NOTES", "at": [-170, -91], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}},
        {"comment": {"kind": 33, "text": "1. 볼트구멍 8-Ø11 / BOLT HOLES 8-Ø11", "at": [-170, -96.6], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}},
        {"comment": {"kind": 33, "text": "2. 베어링 구멍 H7 / BEARING BORES H7", "at": [-170, -102.2], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}},
        {"comment": {"kind": 33, "text": "3. 도장: 회색 에폭시 / PAINT: GREY EPOXY", "at": [-170, -107.8], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]}
    ]},
    {"frame": 2, "origin": [0, 0], "segments": [
      {"type": 0, "elements": [
        {"line": [-210, -148.5, 210, -148.5]},
        {"line": [210, -148.5, 210, 148.5]},
        {"line": [210, 148.5, -210, 148.5]},
        {"line": [-210, 148.5, -210, -148.5]},
        {"line": [-190, -138.5, 200, -138.5]},
        {"line": [200, -138.5, 200, 138.5]},
        {"line": [200, 138.5, -190, 138.5]},
        {"line": [-190, 138.5, -190, -138.5]}
      ]},
      {"type": 0, "elements": [
        {"line": [20, -138.5, 200, -138.5]},
        {"line": [200, -138.5, 200, -94.5]},
        {"line": [200, -94.5, 20, -94.5]},
        {"line": [20, -94.5, 20, -138.5]},
        {"line": [20, -130.5, 200, -130.5]},
        {"line": [20, -122.5, 200, -122.5]},
        {"line": [20, -110.5, 200, -110.5]},
        {"line": [20, -102.5, 200, -102.5]},
        {"line": [42, -138.5, 42, -130.5]},
        {"line": [42, -130.5, 42, -122.5]},
        {"line": [42, -122.5, 42, -110.5]},
        {"line": [110, -138.5, 110, -130.5]},
        {"line": [132, -138.5, 132, -130.5]},
        {"line": [110, -130.5, 110, -122.5]},
        {"line": [132, -130.5, 132, -122.5]}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "작성 DRAWN", "at": [22, -135.75], "angle": 0, "placement": 0, "charSize": [2.5, 2.5, 0, 4], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "최유나", "at": [44, -136.25], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "도면번호 NO.", "at": [112, -135.75], "angle": 0, "placement": 0, "charSize": [2.5, 2.5, 0, 4], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "DJ-M-031", "at": [134, -136.25], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "축척 SCALE", "at": [22, -127.75], "angle": 0, "placement": 0, "charSize": [2.5, 2.5, 0, 4], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "1:1", "at": [44, -128.25], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "일자 DATE", "at": [112, -127.75], "angle": 0, "placement": 0, "charSize": [2.5, 2.5, 0, 4], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "2024-03-14", "at": [134, -128.25], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "도면명 TITLE", "at": [22, -117.75], "angle": 0, "placement": 0, "charSize": [2.5, 2.5, 0, 4], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "기어박스 커버 GEARBOX COVER", "at": [44, -119], "angle": 0, "placement": 0, "charSize": [5, 5, 0, 8], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "포장기 7호  PACKING LINE 7", "at": [22, -108.25], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "동진정밀  DONGJIN PRECISION", "at": [22, -100.25], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]}
    ]}
  ]
}
