{
  "format": "vek-drawing",
  "version": 3,
  "scale": 0.01,
  "frameScale": 1,
  "paper": [594, 420],
  "frames": [
    {"frame": 1, "origin": [-18000, -3100], "segments": [
      {"type": 0, "elements": [
        {"line": [0, 0, 36000, 0]},
        {"line": [36000, 0, 36000, 16000]},
        {"line": [36000, 16000, 31000, 20000]},
        {"line": [31000, 20000, 0, 20000]},
        {"line": [0, 20000, 0, 0]}
      ]},
      {"type": 0, "elements": [
        {"line": [-2000, -1500, 38000, -1500]},
        {"line": [-2000, -6500, 38000, -6500]},
        {"line": [-2000, -4000, 500, -4000]},
        {"line": [2000, -4000, 4500, -4000]},
        {"line": [6000, -4000, 8500, -4000]},
        {"line": [10000, -4000, 12500, -4000]},
        {"line": [14000, -4000, 16500, -4000]},
        {"line": [18000, -4000, 20500, -4000]},
        {"line": [22000, -4000, 24500, -4000]},
        {"line": [26000, -4000, 28500, -4000]},
        {"line": [30000, -4000, 32500, -4000]},
        {"line": [34000, -4000, 36500, -4000]}
      ]},
      {"type": 0, "elements": [
        {"line": [2500, 9500, 13500, 9500]},
        {"line": [13500, 9500, 13500, 17000]},
        {"line": [13500, 17000, 2500, 17000]},
        {"line": [2500, 17000, 2500, 9500]},
        {"line": [16500, 9500, 27500, 9500]},
        {"line": [27500, 9500, 27500, 17000]},
        {"line": [27500, 17000, 16500, 17000]},
        {"line": [16500, 17000, 16500, 9500]},
        {"line": [2500, 2000, 11000, 2000]},
        {"line": [11000, 2000, 11000, 7000]},
        {"line": [11000, 7000, 2500, 7000]},
        {"line": [2500, 7000, 2500, 2000]},
        {"line": [15000, 2000, 33000, 2000]},
        {"line": [33000, 2000, 33000, 7000]},
        {"line": [33000, 7000, 15000, 7000]},
        {"line": [15000, 7000, 15000, 2000]},
        {"line": [17250, 2000, 17250, 6000]},
        {"line": [19500, 2000, 19500, 6000]},
        {"line": [21750, 2000, 21750, 6000]},
        {"line": [24000, 2000, 24000, 6000]},
        {"line": [26250, 2000, 26250, 6000]},
        {"line": [28500, 2000, 28500, 6000]},
        {"line": [30750, 2000, 30750, 6000]}
      ]},
      {"type": 0, "elements": [
        {"circle": [2000, 18600, 600]},
        {"circle": [5500, 18600, 600]},
        {"circle": [9000, 18600, 600]},
        {"circle": [12500, 18600, 600]},
        {"circle": [16000, 18600, 600]},
        {"circle": [19500, 18600, 600]},
        {"circle": [23000, 18600, 600]},
        {"circle": [26500, 18600, 600]},
        {"circle": [34500, 3000, 600]},
        {"circle": [34500, 6500, 600]},
        {"circle": [34500, 10000, 600]},
        {"circle": [34500, 13500, 600]},
        {"circle": [34500, 21200, 1000]},
        {"line": [34500, 20200, 34500, 22400]},
        {"line": [34000, 21400, 34500, 22400]},
        {"line": [35000, 21400, 34500, 22400]}
      ]},
      {"type": 1, "elements": [
        {"dimension": {"kind": 16, "measure": 31000, "mode": 1, "charSize": [2.5, 2.5, 1], "arrows": [[3, 1], [3, 1]], "points": [[0, 20000], [31000, 20000], [15500, 21500]]}},
        {"dimension": {"kind": 16, "measure": 20000, "mode": 1, "charSize": [2.5, 2.5, 1], "arrows": [[3, 1], [3, 1]], "points": [[0, 0], [0, 20000], [-1500, 10000]]}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "101동", "at": [5000, 12800], "angle": 0, "placement": 0, "charSize": [5, 5, 0, 8], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "102동", "at": [19000, 12800], "angle": 0, "placement": 0, "charSize": [5, 5, 0, 8], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "관리동 OFFICE", "at": [3500, 4200], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "주차장 PARKING", "at": [21000, 7300], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "진입도로 ACCESS ROAD  B=5.0m", "at": [13000, -3600], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "N", "at": [34200, 22700], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "배치도  SITE PLAN  S=1:100", "at": [0, -9000], "angle": 0, "placement": 0, "charSize": [7, 7, 0, 11.2], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "대지면적 677 ㎡", "at": [0, -10500], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}},
        {"comment": {"kind": 33, "text": "SITE AREA 677 m2, 2 BLOCKS + OFFICE", "at": [0, -11060], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]}
    ]},
    {"frame": 2, "origin": [-297, -210], "segments": [
      {"type": 0, "elements": [
        {"line": [0, 0, 594, 0]},
        {"line": [594, 0, 594, 420]},
        {"line": [594, 420, 0, 420]},
        {"line": [0, 420, 0, 0]},
        {"line": [20, 10, 584, 10]},
        {"line": [584, 10, 584, 410]},
        {"line": [584, 410, 20, 410]},
        {"line": [20, 410, 20, 10]}
      ]},
      {"type": 0, "elements": [
        {"line": [332, 10, 584, 10]},
        {"line": [584, 10, 584, 71.6]},
        {"line": [584, 71.6, 332, 71.6]},
        {"line": [332, 71.6, 332, 10]},
        {"line": [332, 21.2, 584, 21.2]},
        {"line": [332, 32.4, 584, 32.4]},
        {"line": [332, 49.2, 584, 49.2]},
        {"line": [332, 60.4, 584, 60.4]},
        {"line": [362.8, 10, 362.8, 21.2]},
        {"line": [362.8, 21.2, 362.8, 32.4]},
        {"line": [362.8, 32.4, 362.8, 49.2]},
        {"line": [458, 10, 458, 21.2]},
        {"line": [488.8, 10, 488.8, 21.2]},
        {"line": [458, 21.2, 458, 32.4]},
        {"line": [488.8, 21.2, 488.8, 32.4]}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "작성 DRAWN", "at": [334.8, 13.85], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "김민준", "at": [365.6, 13.15], "angle": 0, "placement": 0, "charSize": [4.9, 4.9, 0, 7.84], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "도면번호 NO.", "at": [460.8, 13.85], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "A-001", "at": [491.6, 13.15], "angle": 0, "placement": 0, "charSize": [4.9, 4.9, 0, 7.84], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "축척 SCALE", "at": [334.8, 25.05], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "1:100", "at": [365.6, 24.35], "angle": 0, "placement": 0, "charSize": [4.9, 4.9, 0, 7.84], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "일자 DATE", "at": [460.8, 25.05], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "2024-04-10", "at": [491.6, 24.35], "angle": 0, "placement": 0, "charSize": [4.9, 4.9, 0, 7.84], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "도면명 TITLE", "at": [334.8, 39.05], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "배치도 SITE PLAN", "at": [365.6, 37.3], "angle": 0, "placement": 0, "charSize": [7, 7, 0, 11.2], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "새봄마을 주택단지  SAEBOM VILLAGE HOUSING", "at": [334.8, 52.35], "angle": 0, "placement": 0, "charSize": [4.9, 4.9, 0, 7.84], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "한빛설계사무소  HANBIT DESIGN OFFICE", "at": [334.8, 63.55], "angle": 0, "placement": 0, "charSize": [4.9, 4.9, 0, 7.84], "fields": {}}}
      ]}
    ]}
  ]
}
