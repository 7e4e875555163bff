-- The demo data set. Safe to load any number of times: every object is
-- created only when missing and every table is filled only when empty.
-- The file is UTF-8, emoji included: whatever client loads it, its texts
-- arrive as utf8mb4.
SET NAMES utf8mb4;

CREATE DATABASE IF NOT EXISTS shop CHARACTER SET utf8mb4;
CREATE TABLE IF NOT EXISTS shop.customers (
  id INT PRIMARY KEY,
  name VARCHAR(80) NOT NULL,
  email VARCHAR(120) NULL,
  city VARCHAR(60) NULL,
  since DATE NULL
);
INSERT INTO shop.customers
SELECT * FROM (
  SELECT 1, 'Ana Popescu', 'ana@example.com', 'Cluj', '2021-03-14' UNION ALL
  SELECT 2, 'Björn Lund', NULL, 'Malmö', '2020-11-02' UNION ALL
  SELECT 3, 'Chiara Rossi', 'chiara@example.com', NULL, NULL UNION ALL
  SELECT 4, 'Dmitri Ivanov', 'dmitri@example.com', 'Riga', '2022-07-30' UNION ALL
  SELECT 5, 'Émile Durand', NULL, NULL, '2019-01-05'
) AS seed
WHERE NOT EXISTS (SELECT 1 FROM shop.customers);

CREATE TABLE IF NOT EXISTS shop.orders (
  id INT PRIMARY KEY,
  customer_id INT NOT NULL,
  placed DATETIME NOT NULL,
  total DECIMAL(10,2) NOT NULL,
  note VARCHAR(200) NULL
);
INSERT INTO shop.orders
SELECT * FROM (
  SELECT 101, 1, '2024-01-10 09:30:00', 129.90, 'gift wrap' UNION ALL
  SELECT 102, 2, '2024-01-11 14:05:00', 15.00, NULL UNION ALL
  SELECT 103, 1, '2024-02-02 18:45:00', 42.50, NULL UNION ALL
  SELECT 104, 4, '2024-02-20 08:00:00', 980.00, 'deliver after 5 pm' UNION ALL
  SELECT 105, 5, '2024-03-01 12:12:00', 7.99, ''
) AS seed
WHERE NOT EXISTS (SELECT 1 FROM shop.orders);

CREATE TABLE IF NOT EXISTS shop.products (
  sku VARCHAR(20) PRIMARY KEY,
  title VARCHAR(120) NOT NULL,
  price DECIMAL(10,2) NULL,
  stock INT NULL
);
INSERT INTO shop.products
SELECT * FROM (
  SELECT 'K-100', 'Keyboard, mechanical', 89.00, 14 UNION ALL
  SELECT 'M-200', 'Mouse', 19.50, NULL UNION ALL
  SELECT 'C-300', 'Cable "USB-C" 2 m', NULL, 120
) AS seed
WHERE NOT EXISTS (SELECT 1 FROM shop.products);

-- Names that need quoting, and UTF-8.
CREATE DATABASE IF NOT EXISTS `odd names` CHARACTER SET utf8mb4;
CREATE TABLE IF NOT EXISTS `odd names`.`back``tick` (id INT PRIMARY KEY, label VARCHAR(40));
INSERT INTO `odd names`.`back``tick`
SELECT 1, 'a backquote in the table name' FROM DUAL
WHERE NOT EXISTS (SELECT 1 FROM `odd names`.`back``tick`);
CREATE TABLE IF NOT EXISTS `odd names`.`semi;colon -- dash` (id INT PRIMARY KEY, label VARCHAR(40));
INSERT INTO `odd names`.`semi;colon -- dash`
SELECT 1, 'a semicolon and a comment marker' FROM DUAL
WHERE NOT EXISTS (SELECT 1 FROM `odd names`.`semi;colon -- dash`);
CREATE TABLE IF NOT EXISTS `odd names`.`café_ñandú_日本` (id INT PRIMARY KEY, word VARCHAR(40));
INSERT INTO `odd names`.`café_ñandú_日本`
SELECT * FROM (
  SELECT 1, 'crème brûlée' UNION ALL
  SELECT 2, '東京' UNION ALL
  SELECT 3, '🙂 smile'
) AS seed
WHERE NOT EXISTS (SELECT 1 FROM `odd names`.`café_ñandú_日本`);

-- A big table, so the progress pop-up is seen.
CREATE DATABASE IF NOT EXISTS bigdata CHARACTER SET utf8mb4;
CREATE TABLE IF NOT EXISTS bigdata.events (
  id INT PRIMARY KEY,
  kind VARCHAR(20) NOT NULL,
  amount DECIMAL(12,2) NULL,
  happened DATETIME NOT NULL,
  detail VARCHAR(100) NULL
);
INSERT INTO bigdata.events
SELECT seq,
       ELT(1 + seq % 4, 'click', 'view', 'buy', 'leave'),
       IF(seq % 7 = 0, NULL, ROUND((seq % 1000) * 1.37, 2)),
       '2024-01-01 00:00:00' + INTERVAL seq SECOND,
       IF(seq % 5 = 0, NULL, CONCAT('event number ', seq))
FROM bigdata.seq_1_to_200000
WHERE NOT EXISTS (SELECT 1 FROM bigdata.events);
