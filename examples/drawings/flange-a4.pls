{
  "format": "vek-drawing",
  "version": 3,
  "scale": 1,
  "frameScale": 1,
  "paper": [210, 297],
  "frames": [
    {"frame": 1, "origin": [0, 0], "segments": [
      {"type": 0, "elements": [
        {"circle": [5, 52, 75]},
        {"circle": [5, 52, 30]},
        {"circle": [60, 52, 7]},
        {"circle": [32.5, 99.631397, 7]},
        {"circle": [-22.5, 99.631397, 7]},
        {"circle": [-50, 52, 7]},
        {"circle": [-22.5, 4.368603, 7]},
        {"circle": [32.5, 4.368603, 7]}
      ]},
      {"type": 0, "elements": [
        {"line": [-77, 52, 87, 52]},
        {"line": [5, -30, 5, 134]}
      ]},
      {"type": 1, "elements": [
        {"dimension": {"kind": 16, "measure": 150, "mode": 1, "charSize": [2.5, 2.5, 1], "arrows": [[3, 1], [3, 1]], "points": [[-70, 52], [80, 52], [5, 132]]}},
        {"dimension": {"kind": 16, "measure": 60, "mode": 1, "charSize": [2.5, 2.5, 1], "arrows": [[3, 1], [3, 1]], "points": [[-25, 42], [35, 42], [5, 12]]}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "플랜지  FLANGE  S=1:1", "at": [-75, -48], "angle": 0, "placement": 0, "charSize": [5, 5, 0, 8], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "주기", "at": [-75, -60], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}},
        {"comment": {"kind": 33, "text": "1. 재질: SS400", "at": [-75, -65.6], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}},
        {"comment": {"kind": 33, "text": "2. 볼트구멍 6-Ø14 (P.C.D 110)", "at": [-75, -71.2], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}},
        {"comment": {"kind": 33, "text": "3. 지시없는 모따기 C1", "at": [-75, -76.8], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]}
    ]},
    {"frame": 2, "origin": [-105, -148.5], "segments": [
      {"type": 0, "elements": [
        {"line": [0, 0, 210, 0]},
        {"line": [210, 0, 210, 297]},
        {"line": [210, 297, 0, 297]},
        {"line": [0, 297, 0, 0]},
        {"line": [20, 10, 200, 10]},
        {"line": [200, 10, 200, 287]},
        {"line": [200, 287, 20, 287]},
        {"line": [20, 287, 20, 10]}
      ]},
      {"type": 0, "elements": [
        {"line": [20, 10, 200, 10]},
        {"line": [200, 10, 200, 54]},
        {"line": [200, 54, 20, 54]},
        {"line": [20, 54, 20, 10]},
        {"line": [20, 18, 200, 18]},
        {"line": [20, 26, 200, 26]},
        {"line": [20, 38, 200, 38]},
        {"line": [20, 46, 200, 46]},
        {"line": [42, 10, 42, 18]},
        {"line": [42, 18, 42, 26]},
        {"line": [42, 26, 42, 38]},
        {"line": [110, 10, 110, 18]},
        {"line": [132, 10, 132, 18]},
        {"line": [110, 18, 110, 26]},
        {"line": [132, 18, 132, 26]}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "작성 DRAWN", "at": [22, 12.75], "angle": 0, "placement": 0, "charSize": [2.5, 2.5, 0, 4], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "박지호", "at": [44, 12.25], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "도면번호 NO.", "at": [112, 12.75], "angle": 0, "placement": 0, "charSize": [2.5, 2.5, 0, 4], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "DJ-M-012", "at": [134, 12.25], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "축척 SCALE", "at": [22, 20.75], "angle": 0, "placement": 0, "charSize": [2.5, 2.5, 0, 4], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "1:1", "at": [44, 20.25], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "일자 DATE", "at": [112, 20.75], "angle": 0, "placement": 0, "charSize": [2.5, 2.5, 0, 4], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "2024-03-05", "at": [134, 20.25], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "도면명 TITLE", "at": [22, 30.75], "angle": 0, "placement": 0, "charSize": [2.5, 2.5, 0, 4], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "플랜지 FLANGE", "at": [44, 29.5], "angle": 0, "placement": 0, "charSize": [5, 5, 0, 8], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "포장기 7호  PACKING LINE 7", "at": [22, 40.25], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "동진정밀  DONGJIN PRECISION", "at": [22, 48.25], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]}
    ]}
  ]
}
