{
  "format": "vek-drawing",
  "version": 3,
  "scale": 0.02,
  "frameScale": 1,
  "paper": [420, 297],
  "frames": [
    {"frame": 1, "origin": [-5750, -2600], "segments": [
      {"type": 0, "elements": [
        {"line": [0, 0, 12000, 0]},
        {"line": [12000, 0, 12000, 8400]},
        {"line": [12000, 8400, 0, 8400]},
        {"line": [0, 8400, 0, 0]},
        {"line": [200, 200, 11800, 200]},
        {"line": [11800, 200, 11800, 8200]},
        {"line": [11800, 8200, 200, 8200]},
        {"line": [200, 8200, 200, 200]},
        {"line": [7000, 200, 7000, 3200]},
        {"line": [7120, 200, 7120, 3200]},
        {"line": [7000, 4100, 7000, 8200]},
        {"line": [7120, 4100, 7120, 8200]},
        {"line": [7120, 4200, 11800, 4200]},
        {"line": [7120, 4320, 11800, 4320]},
        {"line": [200, 5200, 2900, 5200]},
        {"line": [200, 5320, 2900, 5320]},
        {"line": [3800, 5200, 3800, 8200]},
        {"line": [3920, 5200, 3920, 8200]}
      ]},
      {"type": 0, "elements": [
        {"arc": [7000, 3200, 7900, 3200, 7000, 4100, 900]},
        {"line": [7000, 3200, 7900, 3200]},
        {"arc": [3800, 5200, 3800, 6100, 2900, 5200, 900]},
        {"line": [3800, 5200, 3800, 6100]},
        {"arc": [5000, 0, 6000, 0, 5000, 1000, 1000]},
        {"line": [5000, 0, 5000, 1000]},
        {"line": [1000, 100, 3000, 100]},
        {"line": [1000, 8300, 3000, 8300]},
        {"line": [8000, 100, 10500, 100]},
        {"line": [8000, 8300, 10500, 8300]},
        {"line": [11900, 1200, 11900, 3200]},
        {"line": [11900, 5200, 11900, 7400]}
      ]},
      {"type": 1, "elements": [
        {"dimension": {"kind": 16, "measure": 12000, "mode": 1, "charSize": [2.5, 2.5, 1], "arrows": [[3, 1], [3, 1]], "points": [[0, 8400], [12000, 8400], [6000, 9300]]}},
        {"dimension": {"kind": 16, "measure": 7000, "mode": 1, "charSize": [2.5, 2.5, 1], "arrows": [[3, 1], [3, 1]], "points": [[0, 8400], [7000, 8400], [3500, 8850]]}},
        {"dimension": {"kind": 16, "measure": 5000, "mode": 1, "charSize": [2.5, 2.5, 1], "arrows": [[3, 1], [3, 1]], "points": [[7000, 8400], [12000, 8400], [9500, 8850]]}},
        {"dimension": {"kind": 16, "measure": 8400, "mode": 1, "charSize": [2.5, 2.5, 1], "arrows": [[3, 1], [3, 1]], "points": [[12000, 0], [12000, 8400], [12900, 4200]]}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "거실 LIVING", "at": [2200, 2600], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "주방 KITCHEN", "at": [1000, 6600], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "욕실 BATH", "at": [5000, 6600], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "침실1 BEDROOM 1", "at": [8600, 2000], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "침실2 BEDROOM 2", "at": [8600, 6200], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "1층 평면도  GROUND FLOOR PLAN  S=1:50", "at": [0, -1500], "angle": 0, "placement": 0, "charSize": [5, 5, 0, 8], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "벽체: 외벽 200, 내벽 120", "at": [0, -2400], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}},
        {"comment": {"kind": 33, "text": "WALLS: EXTERIOR 200, INTERIOR 120", "at": [0, -2680], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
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
        {"comment": {"kind": 33, "text": "김민준", "at": [44, -136.25], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "도면번호 NO.", "at": [112, -135.75], "angle": 0, "placement": 0, "charSize": [2.5, 2.5, 0, 4], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "A-101", "at": [134, -136.25], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "축척 SCALE", "at": [22, -127.75], "angle": 0, "placement": 0, "charSize": [2.5, 2.5, 0, 4], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "1:50", "at": [44, -128.25], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "일자 DATE", "at": [112, -127.75], "angle": 0, "placement": 0, "charSize": [2.5, 2.5, 0, 4], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "2024-04-15", "at": [134, -128.25], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "도면명 TITLE", "at": [22, -117.75], "angle": 0, "placement": 0, "charSize": [2.5, 2.5, 0, 4], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "1층 평면도 GROUND FLOOR PLAN", "at": [44, -119], "angle": 0, "placement": 0, "charSize": [5, 5, 0, 8], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "새봄마을 주택단지  SAEBOM VILLAGE HOUSING", "at": [22, -108.25], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "한빛설계사무소  HANBIT DESIGN OFFICE", "at": [22, -100.25], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]}
    ]}
  ]
}
